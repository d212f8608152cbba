// The XMI container walk and the event decoder, on images built here.
#include "platform/audio/xmi_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/xmi_fixture.h"

namespace {

using audio::xmi::Event;
using fixture::Bytes;
using fixture::operator+;

// Status and data bytes print in hex, waits and durations in decimal, so a duration byte of 0x0A
// reads as 10 in the expected strings.
std::string describe(const Event& e) {
  char text[48];
  switch (e.kind) {
    case Event::Kind::wait:
      std::snprintf(text, sizeof text, "wait %u", e.value);
      break;
    case Event::Kind::note:
      std::snprintf(text, sizeof text, "note %02X %02X %02X %u", e.status, e.d1, e.d2, e.value);
      break;
    case Event::Kind::message:
      std::snprintf(text, sizeof text, "msg %02X %02X %02X", e.status, e.d1, e.d2);
      break;
    case Event::Kind::end:
      std::snprintf(text, sizeof text, "end");
      break;
  }
  return text;
}

std::vector<std::string> describe(const audio::xmi::Sequence& s) {
  std::vector<std::string> out;
  for (const Event& e : s) out.push_back(describe(e));
  return out;
}

std::vector<audio::xmi::Sequence> parse(const Bytes& image) {
  return audio::xmi::parse_image(image.data(), image.size());
}

// Odd EVNT lengths, so that the pad byte matters.
const Bytes kFirst = fixture::ended({0x90, 0x3C, 0x64, 0x0A, 0x05, 0x00});
// A program change, a wait of 2, then a note. The first 0x00 after the note is its duration and
// the second a zero interval, which gives no event, so the expected list goes from the note
// straight to the end.
const Bytes kSecond = fixture::ended({0xC1, 0x05, 0x02, 0x91, 0x40, 0x50, 0x00, 0x00});

TEST(XmiContainer, EveryShapeWithAndWithoutPadding) {
  const std::vector<std::string> first = {"note 90 3C 64 10", "wait 5", "end"};
  const std::vector<std::string> second = {"msg C1 05 00", "wait 2", "note 91 40 50 0", "end"};
  struct Case {
    const char* name;
    Bytes image;
    std::size_t count;
  };
  const Case cases[] = {
      {"xdir+cat padded", fixture::xdir_cat({kFirst, kSecond}), 2},
      {"xdir+cat unpadded", fixture::xdir_cat({kFirst, kSecond}, false), 2},
      {"cat padded", fixture::cat_only({kFirst, kSecond}), 2},
      {"cat unpadded", fixture::cat_only({kFirst, kSecond}, false), 2},
      {"bare form padded", fixture::bare_form(kFirst), 1},
      {"bare form unpadded", fixture::bare_form(kFirst, false), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sequences = parse(c.image);
    ASSERT_EQ(sequences.size(), c.count);
    EXPECT_EQ(describe(sequences[0]), first);
    // The bare forms hold kFirst alone, so there is no second sequence to index.
    if (c.count > 1) {
      EXPECT_EQ(describe(sequences[1]), second);
    }
  }
}

TEST(XmiContainer, PadByteThatLooksLikeText) {
  // An odd FORM between two others, its pad byte an 'F': "FFORM" follows.
  Bytes form = fixture::typed("FORM", "XMID", fixture::chunk("EVNT", kFirst, false));
  // An even size shows that the pad was added, so the last byte is the pad and not part of the
  // stream. A walk that failed to step over it would read the next chunk's name as FFOR instead of
  // FORM.
  ASSERT_EQ(form.size() % 2, 0u);
  form.back() = 'F';
  const auto sequences = parse(fixture::typed("CAT ", "XMID", form + fixture::sequence(kSecond)));
  ASSERT_EQ(sequences.size(), 2u);
  EXPECT_EQ(describe(sequences[1]).front(), "msg C1 05 00");
}

TEST(XmiContainer, CountsFormsRatherThanTrustingInfo) {
  Bytes image = fixture::xdir_cat({kFirst, kSecond, kFirst});
  // Offset 20 skips the outer FORM's name, length and type, 12 bytes, and INFO's own name and
  // length, 8 more. A reader that believed the count would answer 9.
  image[20] = 9;  // INFO's count
  EXPECT_EQ(parse(image).size(), 3u);
}

// A form with no EVNT still takes its place in the list, so the form after it keeps its index,
// here 1.
TEST(XmiContainer, FormWithoutEventsIsAnEmptySequence) {
  const Bytes image = fixture::typed(
      "CAT ", "XMID",
      fixture::typed("FORM", "XMID", fixture::chunk("TIMB", {0, 0})) + fixture::sequence(kFirst));
  const auto sequences = parse(image);
  ASSERT_EQ(sequences.size(), 2u);
  EXPECT_EQ(describe(sequences[0]), std::vector<std::string>{"end"});
  EXPECT_EQ(describe(sequences[1]).size(), 3u);
}

TEST(XmiContainer, LengthsPastTheEndAreClipped) {
  Bytes image = fixture::cat_only({kFirst});
  image[4] = 0x7F;  // CAT claims far more than there is
  ASSERT_EQ(parse(image).size(), 1u);
  EXPECT_EQ(describe(parse(image)[0]).front(), "note 90 3C 64 10");

  Bytes evnt = fixture::bare_form(kFirst);
  // Counted back from the end: the pad byte, the stream, then the four bytes of the length.
  // Lengths are big-endian, so the first of them is the top byte, and 0x40 there claims over 1
  // GiB.
  const std::size_t at = evnt.size() - kFirst.size() - 1 - 4;  // EVNT's length
  evnt[at] = 0x40;
  ASSERT_EQ(parse(evnt).size(), 1u);
  EXPECT_EQ(describe(parse(evnt)[0]).back(), "end");
}

// No sequence at all is the answer here, unlike a form without events, which gives one sequence
// holding only its end.
TEST(XmiContainer, UnreadableImagesHaveNoSequences) {
  const Bytes cases[] = {
      {},
      {'F', 'O', 'R', 'M'},
      Bytes(64, 0xFF),
      fixture::chunk("RIFF", Bytes(20, 1)),
      fixture::typed("FORM", "XDIR", fixture::chunk("INFO", {1, 0})),
  };
  for (const Bytes& image : cases) EXPECT_TRUE(parse(image).empty());
  // The pointer has to be checked before the length of 100 is believed.
  EXPECT_TRUE(audio::xmi::parse_image(nullptr, 100).empty());
}

TEST(XmiEvents, DecodesEachKind) {
  struct Case {
    const char* name;
    Bytes events;
    std::vector<std::string> expected;
  };
  // Interval bytes lie below 0x80 and add up: 127 + 127 + 5 is 259, and five times 127 plus 1 is
  // 636. A duration joins seven bits a byte instead, so 0x81 0x00 is 1 * 128 + 0 = 128. With no
  // running status, 0x3E 0x64 after a finished note is an interval of 62 + 100 = 162, not another
  // note. An event cut short is dropped whole, and the list still closes with an end.
  const Case cases[] = {
      {"intervals add up", {0x7F, 0x7F, 0x05, 0xFF, 0x2F, 0x00}, {"wait 259", "end"}},
      {"long interval runs", {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x01}, {"wait 636", "end"}},
      {"zero interval is nothing", {0x00, 0xC0, 0x01}, {"msg C0 01 00", "end"}},
      {"duration is a VLQ", {0x92, 0x3C, 0x64, 0x81, 0x00}, {"note 92 3C 64 128", "end"}},
      {"8n reads like 9n", {0x83, 0x3C, 0x64, 0x07}, {"note 93 3C 64 7", "end"}},
      {"two data bytes",
       {0xA0, 1, 2, 0xB1, 7, 100, 0xE2, 0, 64},
       {"msg A0 01 02", "msg B1 07 64", "msg E2 00 40", "end"}},
      {"one data byte", {0xC3, 9, 0xD4, 50}, {"msg C3 09 00", "msg D4 32 00", "end"}},
      {"sysex skipped", {0xF0, 0x03, 1, 2, 0xF7, 0xC0, 1}, {"msg C0 01 00", "end"}},
      {"tempo and time signature skipped",
       {0xFF, 0x51, 3, 7, 0xA1, 0x20, 0xFF, 0x58, 4, 4, 2, 24, 8, 0x0A},
       {"wait 10", "end"}},
      {"nothing after the end", {0xFF, 0x2F, 0x00, 0xC0, 1}, {"end"}},
      {"no running status",
       {0x90, 0x3C, 0x64, 0x01, 0x3E, 0x64},
       {"note 90 3C 64 1", "wait 162", "end"}},
      {"stream stops inside a note", {0xC0, 1, 0x90, 0x3C}, {"msg C0 01 00", "end"}},
      {"stream stops inside a duration", {0x90, 0x3C, 0x64, 0x81}, {"end"}},
      {"sysex longer than the stream", {0xC0, 1, 0xF0, 0x7F, 1, 2}, {"msg C0 01 00", "end"}},
      {"no end of track", {0xC0, 1, 0x05}, {"msg C0 01 00", "wait 5", "end"}},
      {"empty", {}, {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(audio::xmi::parse_events(c.events.data(), c.events.size())), c.expected);
  }
}

// Damage anywhere in an image: whatever comes out is a list of sequences each
// closed by its end, and nothing reads outside the image.
TEST(XmiDamage, TruncationsAndRandomMutationsNeverBreakTheStructure) {
  const Bytes good = fixture::xdir_cat({kFirst, kSecond});
  // An ASSERT inside the lambda leaves only the lambda, so the remaining images are still tried.
  auto check = [](const Bytes& image) {
    // A heap copy of exactly the image's size, so a sanitizer would see an overrun.
    const std::vector<std::uint8_t> copy(image);
    for (const auto& s : audio::xmi::parse_image(copy.data(), copy.size())) {
      // Checked first because back() on an empty vector is undefined.
      ASSERT_FALSE(s.empty());
      EXPECT_EQ(s.back().kind, Event::Kind::end);
    }
  };
  for (std::size_t n = 0; n <= good.size(); ++n) check(Bytes(good.begin(), good.begin() + n));
  // The seed is fixed and the standard defines this generator's output, so a failing round comes
  // back on the next run.
  std::mt19937 random(20261223);
  for (int round = 0; round < 3000; ++round) {
    Bytes image = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
      image[random() % image.size()] = static_cast<std::uint8_t>(random());
    // About one round in three also cuts the damaged image to a strictly shorter length, possibly
    // 0.
    if (random() % 3 == 0) image.resize(random() % image.size());
    check(image);
  }
}

}  // namespace
