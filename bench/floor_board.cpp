// floor_board: the least an X client can do to show the scrolling board, as the
// floor that bench/measure-program holds the real board against.
//
//   floor_board [--speed N] [--images FOLDER]
//
// One full-screen window, one window-sized MIT-SHM image, one thread that wakes
// once per step on a periodic timer (speed + 1 ms), copies only the cells whose
// image changed into the image and sends each with one ShmPutImage. The cells,
// LED images and message are the board's: the default message laid out in the
// default font by the core's layout, the PNG images of res/. No toolkit, no
// second thread, no hand-off. It runs until killed.

#include <png.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/column_frame.h"
#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"
#include "board/text_layout.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "settings/settings_store.h"

namespace {

constexpr int kColumns = ColumnFrame::kVisibleColumns;
constexpr int kRows = ColumnFrame::kRows;
constexpr int kLed = 20;  // an LED image is 20 x 20 pixels
constexpr int kUnlit = -1;
constexpr int kNone = 100;  // a cell that the image does not hold yet

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "floor_board: %s\n", what);
  std::exit(1);
}

// A 20 x 20 LED image as 32-bit pixels 0xffRRGGBB, the layout of the X server's
// 24-bit depth with 32 bits a pixel on a little-endian machine.
std::vector<uint32_t> LoadLed(const std::string& folder, int number) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string path = folder + "/led" + std::to_string(number) + ".png";
  if (!png_image_begin_read_from_file(&image, path.c_str())) Fail("cannot read an LED image");
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
  if (image.width != kLed || image.height != kLed ||
      !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    Fail("an LED image is not 20 x 20 pixels");
  }
  for (uint32_t& p : pixels) p |= 0xff000000u;
  return pixels;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

int main(int argc, char** argv) {
  int speed = profile_entry::kDefaultSpeed;
  std::string images = LEDBOARD_LED_IMAGES;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--speed") == 0) speed = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--images") == 0) images = argv[i + 1];
  }

  // The board's default message in the board's default font and colour (red).
  MemoryProfile profile;
  FreeTypeGlyphSource fonts;
  CachingGlyphSource glyphs(fonts);
  const std::unique_ptr<DisplayFont> font = glyphs.CreateFont(LoadFontSettings(profile));
  auto frame = std::make_unique<ColumnFrame>();
  const uint32_t wrapAt =
      static_cast<uint32_t>(TextLayout(*frame, font.get(), RotationTransform(0)).Lay(profile_entry::kDefaultComment).width) +
      96u;
  const std::vector<uint32_t> unlit = LoadLed(images, 176), lit = LoadLed(images, 178);

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) Fail("cannot open the display");
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  const xcb_screen_t* screen = it.data;
  const int width = screen->width_in_pixels, height = screen->height_in_pixels;

  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                      32, 1, &fullScreen);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, nullptr);

  // The one window-sized image, shared with the X server.
  const size_t stride = 4 * static_cast<size_t>(width);
  const int shmId = shmget(IPC_PRIVATE, stride * height, IPC_CREAT | 0600);
  if (shmId < 0) Fail("no shared memory");
  auto* pixels = static_cast<uint8_t*>(shmat(shmId, nullptr, 0));
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  xcb_shm_attach(c, segment, shmId, 0);
  xcb_map_window(c, window);
  xcb_flush(c);
  xcb_get_input_focus_reply_t* synced = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  std::free(synced);
  shmctl(shmId, IPC_RMID, nullptr);  // gone once both sides detach
  std::memset(pixels, 0, stride * height);  // black, the ground of every pixel no cell covers

  const int pitchX = width / kColumns, pitchY = height / kRows;
  const int originX = (width - kColumns * pitchX) / 2, originY = (height - kRows * pitchY) / 2;
  const int cellW = std::min(pitchX, kLed), cellH = std::min(pitchY, kLed);
  std::array<int8_t, kColumns * kRows> held;
  held.fill(kNone);

  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  const long stepNs = (static_cast<long>(speed) + 1) * 1000000L;
  itimerspec period{{stepNs / 1000000000L, stepNs % 1000000000L},
                    {stepNs / 1000000000L, stepNs % 1000000000L}};
  timerfd_settime(timer, 0, &period, nullptr);

  uint32_t scrollPos = 0;
  pollfd fds[] = {{timer, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) continue;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const uint8_t type = e->response_type & 0x7f;
      if (type == XCB_EXPOSE) held.fill(kNone);  // shown anew: every cell is sent again
      std::free(e);
    }
    if (xcb_connection_has_error(c)) return 0;
    if (!(fds[0].revents & POLLIN)) continue;
    uint64_t expirations;
    if (read(timer, &expirations, sizeof expirations) != sizeof expirations) continue;

    scrollPos += 2;
    if (scrollPos >= wrapAt) scrollPos = 0;
    // Each changed cell copied into the image, then sent with a ShmPutImage of
    // its own, as Qt's backing store sends the rectangles of a repaint. Like
    // the board, it asks for no completion event and does not wait for the X
    // server to have read the last ones: the one wake-up a step is the timer's.
    struct Cell {
      int x, y;
    };
    std::array<Cell, kColumns * kRows> changed;
    int count = 0;
    for (int r = 0; r < kRows; ++r) {
      for (int i = 0; i < kColumns; ++i) {
        const int8_t now = frame->Lit(scrollPos, i, r) ? 0 : kUnlit;
        int8_t& was = held[i * kRows + r];
        if (was == now) continue;
        was = now;
        const uint32_t* from = now == kUnlit ? unlit.data() : lit.data();
        const int x = originX + i * pitchX, y = originY + r * pitchY;
        uint8_t* to = pixels + y * stride + 4 * x;
        for (int dy = 0; dy < cellH; ++dy) std::memcpy(to + dy * stride, from + dy * kLed, 4 * cellW);
        changed[count++] = {x, y};
      }
    }
    if (count == 0) continue;
    for (int k = 0; k < count; ++k) {
      xcb_shm_put_image(c, window, gc, width, height, changed[k].x, changed[k].y, cellW, cellH,
                        changed[k].x, changed[k].y, screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        0, segment, 0);
    }
    xcb_flush(c);
  }
}
