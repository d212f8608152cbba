// Writes the seed corpora of the fuzz targets and the issues of the
// process-level run, all with the authoring library (and the platform's PNG
// writer and libsndfile for the picture and sound formats the library only reads).
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "authoring/sound.h"
#include "authoring/title.h"
#include "platform/png_encoder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUsage =
    "usage: quirvan_fuzz_seeds DIR\n"
    "\n"
    "Writes the seed corpora of the fuzz targets into DIR/corpus/TARGET/ and the\n"
    "issues of the process-level run into DIR/issues/.\n";

// Set once by main from the command line before the first seed is written; put and sound resolve
// every name against it.
fs::path root;

// Writes one file under root, creating its folders on the way and replacing a file of the same
// name. A stream in a failed state becomes an exception, which main turns into a message and exit
// status 1.
void put(const std::string& where, const Bytes& bytes) {
  const fs::path path = root / where;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Copies the characters as they are, so the caller picks the encoding: UTF-8 for source texts,
// code page 437 for viewer bytes.
void put_text(const std::string& where, const std::string& text) {
  put(where, Bytes(text.begin(), text.end()));
}

// Chunk lengths in XMI and Standard MIDI files are stored high byte first: 6 becomes 00 00 00 06.
void be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The closing 0 is not copied, which is what a four-letter chunk name needs. The text must hold no
// 0 of its own, since strlen stops there.
Bytes str(const char* s) {
  return Bytes(s, s + std::strlen(s));
}

// ---- XMI ----

// Notes, controllers, a program change, a FOR/NEXT loop, a sysex and the end.
Bytes busy_events() {
  // In XMI a byte below 80h between events is a wait, and waits in a row add up: 7Fh, 10h is 127 +
  // 16 = 143 intervals. A note carries its length after the velocity instead of having a note off,
  // as a variable-length number: 81h 00h is 1 * 128 + 0 = 128. The single wait of 30 lies inside
  // the loop, so two passes take 60 intervals.
  return {0xC0, 0x05,                    // program
          0xB0, 0x07, 0x64,              // volume
          0xB0, 0x74, 0x02,              // FOR, two passes
          0x90, 0x3C, 0x40, 0x1E,        // note, 30 intervals
          0x91, 0x40, 0x50, 0x81, 0x00,  // note, 128 intervals
          0x1E,                          // wait
          0xE0, 0x00, 0x40,              // pitch bend
          0xB0, 0x75, 0x7F,              // NEXT
          0xF0, 0x03, 0x7E, 0x7F, 0xF7,  // sysex
          0xFF, 0x01, 0x02, 'h',  'i',   // text meta
          0x7F, 0x10,                    // waits
          0xFF, 0x2F, 0x00};
}

// FOR for ever around a program change and a note of no length: no time
// passes in the loop. It once kept the synthesizer busy for ever.
Bytes never_waits_events() {
  // The last 00h of the note is its length, not a wait. No byte between FOR and NEXT stands as a
  // delay, and adding one there would take away what this seed is for.
  return {0xB0, 0x74, 0x00, 0xC0, 0x00, 0x90, 0x3C, 0x64, 0x00, 0xB0, 0x75, 0x7F, 0xFF, 0x2F, 0x00};
}

// A note of 10 intervals (0Ah) followed by a wait of 20 (14h), so the note is over before the
// sequence ends.
Bytes quiet_events() {
  return {0x90, 0x30, 0x20, 0x0A, 0x14, 0xFF, 0x2F, 0x00};
}

// One FORM XMID holding just an EVNT chunk, with no directory or CAT around it. The FORM length
// counts what follows it: 4 for XMID, 8 for the name and length of EVNT, then the events. The 39
// bytes of busy_events give 51.
Bytes bare_form(const Bytes& events) {
  Bytes out = str("FORM");
  be32(out, static_cast<std::uint32_t>(4 + 8 + events.size()));
  const Bytes tail = concat({str("XMID"), str("EVNT")});
  out.insert(out.end(), tail.begin(), tail.end());
  be32(out, static_cast<std::uint32_t>(events.size()));
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

// ---- Standard MIDI ----

Bytes smf(std::uint16_t format, std::uint16_t division, std::initializer_list<Bytes> tracks) {
  // The header is always 6 bytes: format, track count and division, each 16 bits with the high
  // byte first. The count comes from the list, so it matches the tracks written. Each track must
  // already hold its delays and its end-of-track event, because its bytes are copied unchanged.
  Bytes out = str("MThd");
  be32(out, 6);
  for (std::uint16_t v : {format, static_cast<std::uint16_t>(tracks.size()), division}) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  for (const Bytes& t : tracks) {
    const Bytes head = str("MTrk");
    out.insert(out.end(), head.begin(), head.end());
    be32(out, static_cast<std::uint32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

// Each event follows its delay in ticks. The tempo starts at 07A120h = 500,000 microseconds a
// quarter and goes to 0F4240h = 1,000,000, half the speed, after the second note. The first note
// ends with a real note off after 60h = 96 ticks, the second with velocity 0 under running status
// after 48.
const Bytes kTrackMelody = {
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo
    0x00, 0xC0, 0x10, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80,
    0x3C, 0x00, 0x00, 0x90, 0x3E, 0x40, 0x30, 0x3E, 0x00,  // running status, off as 0
    0x10, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,              // tempo change
    0x00, 0xB0, 0x40, 0x7F, 0x20, 0xE0, 0x00, 0x40, 0x00,
    0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F, 0x00};
// Channel 1 only, with both kinds of pressure event after the note. The delay 83h 00h is 3 * 128 =
// 384 ticks, which is eight quarters at the division of 48 in type2.mid.
const Bytes kTrackBass = {0x00, 0x91, 0x24, 0x50, 0x83, 0x00, 0x81, 0x24, 0x00, 0x00,
                          0xD1, 0x30, 0x00, 0xA1, 0x24, 0x10, 0x00, 0xFF, 0x2F, 0x00};

// The slowest tempo, one tick a quarter and one delay of 0FFFFFFFh: the shape
// of the 44 bytes that once made the converter allocate 13.5 GB.
Bytes absurd_delay() {
  // FF FF FF is 16,777,215 microseconds a quarter and FF FF FF 7F is 268,435,455 ticks, the
  // largest delay four bytes can hold. At one tick a quarter, the note would start after some 142
  // years.
  return smf(0, 1,
             {{0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40,
               0x00, 0xFF, 0x2F, 0x00}});
}

// ---- Issues ----

constexpr std::uint32_t kTitleFileBytes = 14 + 40 + 1024 + 640 * 480;

// The title is left out and its index entry points at the end of the file:
// the viewer reads bytes past the end as FFh, the issue-file target pads them
// with zeros. Either way the seed stays a few KB.
Bytes issue_bytes(authoring::Issue issue) {
  // The parameter is a copy, so the caller's issue keeps its title.
  issue.title.clear();
  authoring::Layout layout;
  Bytes file = authoring::write_issue(issue, &layout);
  const std::uint32_t at = static_cast<std::uint32_t>(file.size());
  // Index bytes 116 to 119 hold the title's position and 120 to 123 its length, low byte first.
  // The issue-file target pads the input only when the position equals the file size and the
  // length equals kTitleFileBytes, so both have to be exact.
  for (int i = 0; i < 4; ++i) {
    file[layout.index + 116 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at >> 8 * i);
    file[layout.index + 120 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(kTitleFileBytes >> 8 * i);
  }
  return file;
}

// The parts the other issues start from: five sounds, one quiet music in slot 0 and two phrases,
// but no sections and no title. The first sound swings around 128, the middle of unsigned 8-bit
// samples, between 68 and 188.
authoring::Issue base_issue() {
  authoring::Issue issue;
  Bytes click(48);
  for (std::size_t i = 0; i < click.size(); ++i)
    click[i] = static_cast<std::uint8_t>(128 + 60 * std::sin(static_cast<double>(i)));
  issue.sounds = {click, Bytes(20, 0x90), Bytes(16, 0x70), Bytes(12, 0xA0), Bytes(24, 0x60)};
  issue.music[0] = authoring::xmi_from_sequences({quiet_events()});
  issue.phrases = {"Bienvenidos al n\xA3mero uno", "Frase \x01 con glifos\t!"};
  return issue;
}

authoring::Issue menu_issue() {
  authoring::Issue issue = base_issue();
  // Two sequences, because the second section below plays sequence 1 of this music.
  issue.music[2] = authoring::xmi_from_sequences({busy_events(), quiet_events()});
  // The last two numbers of a section are its music and the sequence in it, where 9 means none.
  // The literals break after \xFE because the C that follows is a hex digit and would be taken
  // into the escape. The last article ends in the middle of a colour code, one digit short.
  issue.sections = {
      {"Editorial",
       "Hola.\n\xFE"
       "C197Azul\xFE"
       "C193 y negro.\n\tcon tab\n",
       0, 0},
      {"Noticias del under", std::string(90, 'x') + "\nlinea larga arriba\n", 2, 1},
      {"Programaci\xA2n",
       "uno\ndos\ntres\n\xFE"
       "C19",
       2, 9},
  };
  return issue;
}

// More of everything: an article of 60 lines, over the 41 that the display target accepts as a
// window's count, 13 sections and 22 phrases.
authoring::Issue long_issue() {
  authoring::Issue issue = base_issue();
  std::string article;
  for (int k = 0; k < 60; ++k) article += "Renglon " + std::to_string(k) + "\n";
  issue.sections = {{"Largo", article, 0, 0}};
  for (int k = 0; k < 12; ++k)
    issue.sections.push_back({"Seccion " + std::to_string(k), "corto", 0, 9});
  for (int k = 0; k < 20; ++k) issue.phrases.push_back("frase " + std::to_string(k));
  return issue;
}

// An article whose length says far more than its bytes: the viewer reads it
// word by word up to its heap at every opening (bytes past the end read FFh).
Bytes huge_article_issue() {
  authoring::Issue issue = base_issue();
  issue.sections = {{"Enorme", "texto", 0, 0}};
  authoring::Layout layout;
  issue.title.clear();
  Bytes file = issue_bytes(issue);
  // Written a second time just to learn where the section table lies, as issue_bytes does not hand
  // back its layout. The positions hold for the first file because the title is empty in both.
  authoring::write_issue(issue, &layout);
  // 15 * 1,048,576 = 15,728,640 bytes declared for an article of five. It replaces the length at
  // offset 4 of the first section record; the position before it stays right.
  const std::uint32_t length = 15u << 20;  // under the 16 MiB heap, with the rest in use
  for (int i = 0; i < 4; ++i)
    file[layout.sections + 4 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(length >> 8 * i);
  return file;
}

// ---- Pictures ----

Bytes png(const pc::png::Image& image) {
  Bytes out;
  std::string error;
  if (!pc::png::encode(image, out, error)) throw std::runtime_error("a PNG seed: " + error);
  return out;
}

void pictures() {
  Bytes indices(640 * 480, 0);
  // The upper 240 rows are index 0; the lower ones are seven vertical bars, 193 to 199, each 100
  // pixels wide but the last, which gets the remaining 40.
  for (std::size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<std::uint8_t>(i / 640 < 240 ? 0 : 193 + (i % 640) / 100);
  put("corpus/title/viewer_palette.png", authoring::title_png(indices));

  // Three bands of 160 rows, mostly red, green and blue, with the left half opaque and the right
  // half fully transparent, so each colour meets both alpha values.
  Bytes rgba(640 * 480 * 4);
  for (std::size_t i = 0; i < 640 * 480; ++i) {
    const std::size_t y = i / 640;
    rgba[4 * i] = static_cast<std::uint8_t>(y < 160 ? 255 : 0);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(y >= 160 && y < 320 ? 200 : 10);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(y >= 320 ? 240 : 0);
    rgba[4 * i + 3] = static_cast<std::uint8_t>((i % 640) < 320 ? 255 : 0);
  }
  put("corpus/title/rgba.png", png(pc::png::image(640, 480, pc::png::Colour::rgba, 8, rgba)));

  // At 2 bits a pixel a row of 640 takes 160 bytes. Multiplying by 55h repeats an index in all
  // four pixels of a byte: 2 * 55h = AAh. Each row is one colour, and the four take turns down the
  // picture.
  Bytes two_bit(160 * 480);
  for (std::size_t i = 0; i < two_bit.size(); ++i)
    two_bit[i] = static_cast<std::uint8_t>(i / 160 % 4 * 0x55);
  const pc::png::Rgb four[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {250, 250, 250}};
  // Shorter than the palette: index 0 is transparent and index 1 opaque, and PNG takes entries
  // without an alpha value as opaque.
  const std::uint8_t first_clear[] = {0, 255};
  pc::png::Image two_bit_image = pc::png::image(640, 480, pc::png::Colour::indexed, 2, two_bit);
  two_bit_image.palette = four;
  two_bit_image.alpha = first_clear;
  put("corpus/title/two_bit.png", png(two_bit_image));

  Bytes grey(640 * 480);
  // Two rows to each level, so the values run from 0 to 239 and fit a byte.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i / 640 / 2);
  put("corpus/title/grey.png", png(pc::png::image(640, 480, pc::png::Colour::grey, 8, grey)));

  // A BMP's pixels alone are 300 KB: the seeds hold the headers, and the
  // title target also reads a short BMP with its pixels made up of zeros.
  const Bytes bmp = authoring::make_title_bmp(indices);
  // The file header, the info header and 256 palette entries of 4 bytes: 1,078 bytes, with no
  // pixels.
  put("corpus/title/indexed_header.bmp", Bytes(bmp.begin(), bmp.begin() + 14 + 40 + 1024));
  // Turns the 8-bit header into a 24-bit one without a palette. Byte 28 is the depth. Byte 10 is
  // where the pixels start, now 54; it was 1,078 = 0436h, so clearing one more byte is enough.
  // Byte 22 is the height, and a negative height means that the rows run from the top down.
  Bytes rgb_header(bmp.begin(), bmp.begin() + 54);
  rgb_header[28] = 24;
  rgb_header[10] = 54, rgb_header[11] = 0;
  rgb_header[22] = 0x20, rgb_header[23] = 0xFE, rgb_header[24] = 0xFF,
  rgb_header[25] = 0xFF;  // -480
  put("corpus/title/rgb_top_down_header.bmp", rgb_header);
}

// ---- Sounds ----

void sound(const std::string& name, int format, int channels, int rate, int frames) {
  const fs::path path = root / "corpus/sound" / name;
  fs::create_directories(path.parent_path());
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) throw std::runtime_error("cannot write " + path.string());
  // Channels are interleaved, so 300 stereo frames take 600 values.
  std::vector<float> data(static_cast<std::size_t>(frames * channels));
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.3));
  // This call counts frames, not single values; passing data.size() for a stereo sound would read
  // past the end of the buffer.
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

void sounds() {
  Bytes samples(200);
  // The cast keeps the low byte, which makes a sawtooth: sample 36 is 252 and sample 37 is 259 -
  // 256 = 3.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
  put("corpus/sound/viewer.wav", authoring::sound_wav(samples));
  // Each of these differs from the next in container, encoding and rate; libsndfile converts the
  // float samples to the format given.
  sound("stereo_float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 300);
  sound("pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 22050, 200);
  sound("ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 1, 8000, 200);
  sound("pcm24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 1, 11025, 100);
  sound("mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 400);
}

// ---- Texts and the window ----

void texts() {
  // Source markup in UTF-8: colours by name and by number, doubled braces for literal ones,
  // accents, block characters and a tab. The literal breaks before the a of the last accented
  // word, which would otherwise join the hex escape.
  put_text("corpus/text/article.txt",
           "{color AZUL}T\xC3\xAD"
           "tulo{color NEGROG}\nTexto con {{llaves}} y \xE2\x96\x91\xE2\x96\x92"
           "\n\tsangr\xC3\xAD"
           "a {color 250}verde\n");
  // Stored bytes rather than markup: a colour code, the same with a small c, control and graphic
  // characters, single braces, and a code cut short at the end.
  put_text("corpus/text/viewer_bytes.bin",
           "Hola \xFE"
           "C197azul\xFE"
           "c193\n\x01\x02\x7F\xB0\xDB\t{llave}\r\n\xFE"
           "C2");
  // The text target picks its options from the first byte. Here it is a = 61h, whose low two bits
  // are 1, so lines of 85 and 75 characters are reflowed to 40. Changing that letter changes what
  // the seed tests.
  put_text("corpus/text/wide.txt", std::string(85, 'a') + "\n" + std::string(75, 'b') + "\n");
}

void display() {
  // Lays out the input as the display target takes it apart: flags, first line with the low byte
  // first, cursor, caption, its closing 0, article. A change to that order has to be made in both
  // places.
  auto case_of = [](std::uint8_t flags, std::uint16_t line, std::uint8_t cursor,
                    const std::string& caption, const std::string& article) {
    Bytes out{flags, static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(line >> 8), cursor};
    out.insert(out.end(), caption.begin(), caption.end());
    out.push_back(0);
    out.insert(out.end(), article.begin(), article.end());
    return out;
  };
  std::string lines;
  for (int k = 0; k < 50; ++k) lines += "renglon " + std::to_string(k) + "\n";
  put("corpus/display/256_colours.bin", case_of(0, 0, 2, "Editorial",
                                                "Hola\n\xFE"
                                                "C197azul\tcon tab\n\xFE"
                                                "C1"));
  put("corpus/display/16_colours.bin", case_of(1, 3, 0, "Noticias del under",
                                               lines + "\xFE"
                                                       "C199fin"));
  // The extremes: the highest cursor the target's 7Fh mask lets through, a caption of the full 70
  // bytes and a line of 200 characters with no line break.
  put("corpus/display/long_line.bin",
      case_of(0, 0, 127, std::string(70, 'M'), std::string(200, 'x')));
}

}  // namespace

int main(int argc, char** argv) {
  // With exactly one argument this branch is reached only through --help, so argc alone tells a
  // request for help (stdout, 0) from a wrong call (stderr, 2).
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  root = argv[1];
  try {
    put("corpus/xmi/two_sequences.xmi",
        authoring::xmi_from_sequences({busy_events(), quiet_events()}));
    put("corpus/xmi/bare_form.xmi", bare_form(busy_events()));
    put("corpus/xmi/one_quiet.xmi", authoring::xmi_from_sequences({quiet_events()}));
    put("corpus/xmi/never_waits.xmi", authoring::xmi_from_sequences({never_waits_events()}));

    put("corpus/midi/type0.mid", smf(0, 96, {kTrackMelody}));
    put("corpus/midi/type1.mid", smf(1, 120, {kTrackMelody, kTrackBass}));
    put("corpus/midi/type2.mid", smf(2, 48, {kTrackBass, kTrackMelody}));
    // The high byte E7h is -25 as a signed byte, the mark of SMPTE time, and 28h is 40. That makes
    // 1,000 ticks a second, so the bass note's 384 ticks last 0.384 s whatever the tempo.
    put("corpus/midi/smpte.mid", smf(0, 0xE728, {kTrackBass}));  // 25 fps, 40 a frame
    put("corpus/midi/absurd_delay.mid", absurd_delay());
    put("corpus/midi/from_xmi.mid", authoring::smf_from_xmi_events(busy_events()));

    // The same bytes go to both places: a seed for the issue-file target and a base for the
    // process-level run.
    for (const auto& [name, issue] :
         {std::pair{"menu", menu_issue()}, std::pair{"long", long_issue()}}) {
      put(std::string("corpus/issue_file/") + name + ".dat", issue_bytes(issue));
      put(std::string("issues/") + name + ".dat", issue_bytes(issue));
    }
    put("issues/huge_article.dat", huge_article_issue());

    pictures();
    sounds();
    texts();
    display();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quirvan_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
