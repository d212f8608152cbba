// The graphics library: its operations under their own names, drawing on page 0
// of the machine's video memory and on its DAC.
#pragma once

// graphresult() values.
enum graphics_errors {
  // graphresult() hands over the stored code and puts grOk back, so a second call in a row reads
  // 0.
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grInvalidMode = -10,
  grError = -11,
  grInvalidFont = -13,
  grInvalidFontNum = -14,
};

enum { DETECT = 0 };
enum { DEFAULT_FONT = 0, COMPLEX_FONT = 8 };
enum { HORIZ_DIR = 0 };
enum { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum { BOTTOM_TEXT = 0, VCENTER_TEXT = 1, TOP_TEXT = 2 };
enum { SOLID_FILL = 1 };
enum { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };

int installuserdriver(const char* name, int (*detect)());
// The image's name must already be on the list through installuserdriver(), and graphics must not
// be active; otherwise a negative code comes back.
int registerfarbgidriver(void* driver);
// With DETECT both arguments are outputs; otherwise they name a driver number, from 10 on, and its
// mode. On failure the error code replaces `*graphdriver`.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
void setgraphmode(int mode);
void closegraph();
int registerfarbgifont(void* font);

void setcolor(int color);
void setfillstyle(int pattern, int color);
void bar(int left, int top, int right, int bottom);
void rectangle(int left, int top, int right, int bottom);
void putpixel(int x, int y, int color);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);
void outtextxy(int x, int y, const char* text);
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horiz, int vert);
void setusercharsize(int multx, int divx, int multy, int divy);
// `color` is masked to the mode's range: with 16 colours, 17 sets entry 1.
void setrgbpalette(int color, int red, int green, int blue);
void setvisualpage(int page);
