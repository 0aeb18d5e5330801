// Types into a window with the X server's own keyboard and pointer (the XTest extension, as a
// keyboard driver would deliver the keys) and watches what the server paints into the window (the
// DAMAGE extension): for the keystroke benchmark, which needs the time each key was sent and the
// time the window first showed its effect, on one clock.
//
// Which paint shows which key is decided by content, not by the damage alone (a caret blink
// damages the window too): after each damage that touches the watched region, the region's pixels
// are read back from the server and reduced to a hash. The caller makes the reference hash of
// every state the region passes through (each prefix of the typed text, the list it filters) and
// matches them; this program only reports each new picture and when it was seen.
//
// Commands on standard input, one a line; answers on standard output:
//   window ID                 the X window to type into and watch        -> ok
//   region X Y W H ...        the parts of it whose pictures count       -> ok
//   move X Y                  the pointer to a point of the window       -> ok
//   grab                      the region's picture now                   -> picture HASH
//   clock                     both clocks now, in ms                      -> clock MONOTONIC REAL
//   play INTERVAL SETTLE TOKEN ...
//       sends the tokens INTERVAL ms apart: `k:HEX` types the character of that code point,
//       `s:NAME` the key of that keysym name (BackSpace), `c:X,Y` clicks at that point. Prints
//       `sent I MS` as each is sent, `picture FROM TO HASH` for each picture of the region that
//       differs from the one before (FROM: the first damage seen after the previous picture was
//       read, TO: when this one had been read; the paint lies in between), then, once the picture
//       has not changed for SETTLE ms after the last token (at most 30 s), `paints N` (the frames
//       painted anywhere in the window meanwhile) and `done`.
// Times are CLOCK_MONOTONIC in ms.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

double now_ms(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;

  bool meets(int ox, int oy, int ow, int oh) const {
    return ox < x + width && x < ox + ow && oy < y + height && y < oy + oh;
  }
};

// A key as the keyboard map has it: its keycode and the modifiers that select the symbol.
struct Key {
  KeyCode code = 0;
  bool shift = false;
  bool level3 = false;
};

// One thing to send: a key, or a click at a point of the window.
struct Token {
  std::optional<Key> key;
  int x = 0, y = 0;
};

struct Action {
  double at = 0;
  std::size_t token = 0;
  bool press = true;
};

class Typist {
 public:
  explicit Typist(Display* display) : display_(display) {
    int unused = 0;
    XDamageQueryExtension(display_, &damage_event_, &unused);
    shift_ = XKeysymToKeycode(display_, XK_Shift_L);
    level3_ = XKeysymToKeycode(display_, XK_ISO_Level3_Shift);
  }

  void set_window(Window window) {
    if (damage_) XDamageDestroy(display_, damage_);
    window_ = window;
    XGetWindowAttributes(display_, window_, &attributes_);
    // Every drawing into the window is reported with its rectangle.
    damage_ = XDamageCreate(display_, window_, XDamageReportRawRectangles);
    XSync(display_, False);
  }

  // The parts of the window whose pictures count (a field's inside, a list), replacing those set
  // before; each is read through an image shared with the server, which costs no copy through
  // the connection.
  bool set_region(const std::vector<Rect>& parts) {
    release_images();
    for (const Rect& part : parts) {
      // The image keeps a pointer to its segment's description: it stays where it is made.
      Picture& picture = *pictures_.emplace_back(std::make_unique<Picture>(part));
      picture.info.shmid = -1;
      picture.image = XShmCreateImage(
          display_, attributes_.visual, static_cast<unsigned>(attributes_.depth), ZPixmap, nullptr,
          &picture.info, static_cast<unsigned>(part.width), static_cast<unsigned>(part.height));
      if (!picture.image) return false;
      const auto size = static_cast<std::size_t>(picture.image->bytes_per_line) *
                        static_cast<std::size_t>(picture.image->height);
      picture.info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
      if (picture.info.shmid < 0) return false;
      void* memory = shmat(picture.info.shmid, nullptr, 0);
      if (memory == reinterpret_cast<void*>(-1)) return false;
      picture.info.shmaddr = picture.image->data = static_cast<char*>(memory);
      picture.info.readOnly = False;
      if (!XShmAttach(display_, &picture.info)) return false;
      XSync(display_, False);
      // Gone with the last detach, whatever way this program ends.
      shmctl(picture.info.shmid, IPC_RMID, nullptr);
    }
    return true;
  }

  void move(int x, int y) {
    const auto [rx, ry] = on_screen(x, y);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, CurrentTime);
    XSync(display_, False);
  }

  // The hash of the region's pixels now: FNV-1a over the colour of each pixel (the unused byte of
  // a 24-bit pixel left out).
  std::uint64_t grab() {
    std::uint64_t hash = 1469598103934665603ull;
    for (const auto& picture : pictures_) {
      XImage* image = picture->image;
      if (!XShmGetImage(display_, window_, image, picture->part.x, picture->part.y, AllPlanes))
        return 0;
      for (int y = 0; y < image->height; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < image->width; ++x) {
          std::uint32_t pixel = 0;
          if (image->bits_per_pixel == 32)
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(4 * x), sizeof pixel);
          else
            pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
          hash ^= pixel & 0xffffff;
          hash *= 1099511628211ull;
        }
      }
    }
    return hash;
  }

  std::optional<Key> key_for(KeySym symbol) const {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) return std::nullopt;
    for (int level = 0; level < 4; ++level)
      if (XkbKeycodeToKeysym(display_, code, 0, level) == symbol)
        return Key{code, (level & 1) != 0, (level & 2) != 0};
    return std::nullopt;
  }

  void play(const std::vector<Token>& tokens, double interval, double settle) {
    // Each key is held for half the interval, as typing at that pace does without overlapping.
    const double hold = std::min(interval / 2, 40.0);
    std::vector<Action> actions;
    const double start = now_ms() + 50;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const double at = start + static_cast<double>(i) * interval;
      actions.push_back({at, i, true});
      actions.push_back({at + hold, i, false});
    }
    std::size_t next = 0;
    std::uint64_t shown = grab();
    double last_change = now_ms();
    std::optional<double> first_damage;
    int paints = 0;
    double last_damage = 0;
    const int fd = ConnectionNumber(display_);
    for (;;) {
      const double now = now_ms();
      while (next < actions.size() && actions[next].at <= now) send(actions[next++], tokens);
      const bool sent_all = next == actions.size();
      if (sent_all) {
        const double last_sent = actions.back().at;
        const double quiet_since = std::max(last_change, last_sent);
        if (now - quiet_since >= settle || now - last_sent > 30'000) break;
      }
      if (XQLength(display_) == 0) {
        const double until = sent_all ? now + settle : actions[next].at;
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, std::max(0, static_cast<int>(until - now_ms()) + 1));
      }
      const double arrived = now_ms();
      bool touched = false;
      damaged_ = false;
      while (XPending(display_)) touched |= take_event();
      // A frame's drawing arrives as one burst of damage; a burst is a paint.
      if (damaged_ && arrived - last_damage > 4) ++paints;
      if (damaged_) last_damage = arrived;
      if (touched && !first_damage) first_damage = arrived;
      if (!first_damage) continue;
      const std::uint64_t picture = grab();
      const double read = now_ms();
      // What came in while the picture was read was drawn before it, so the picture covers it.
      for (int queued = XQLength(display_); queued > 0; --queued) take_event();
      if (picture != shown) {
        shown = picture;
        last_change = read;
        std::printf("picture %.3f %.3f %016llx\n", *first_damage, read,
                    static_cast<unsigned long long>(picture));
      }
      first_damage.reset();
    }
    std::printf("paints %d\ndone\n", paints);
  }

 private:
  // Takes one event off the queue; true when it was a damage that touches the region.
  bool take_event() {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != damage_event_ + XDamageNotify) return false;
    damaged_ = true;
    const auto& area = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
    return std::ranges::any_of(pictures_, [&area](const auto& picture) {
      return picture->part.meets(area.x, area.y, area.width, area.height);
    });
  }

  void release_images() {
    for (const auto& picture : pictures_) {
      if (picture->info.shmaddr) {
        XShmDetach(display_, &picture->info);
        shmdt(picture->info.shmaddr);
      }
      // The data was the shared segment, not the library's to free.
      if (picture->image) {
        picture->image->data = nullptr;
        XDestroyImage(picture->image);
      }
    }
    pictures_.clear();
  }

  std::pair<int, int> on_screen(int x, int y) const {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &rx, &ry, &child);
    return {rx, ry};
  }

  void send(const Action& action, const std::vector<Token>& tokens) {
    const Token& token = tokens[action.token];
    if (token.key) {
      const Key& key = *token.key;
      if (action.press) {
        if (key.shift) XTestFakeKeyEvent(display_, shift_, True, CurrentTime);
        if (key.level3) XTestFakeKeyEvent(display_, level3_, True, CurrentTime);
      }
      XTestFakeKeyEvent(display_, key.code, action.press, CurrentTime);
      if (!action.press) {
        if (key.level3) XTestFakeKeyEvent(display_, level3_, False, CurrentTime);
        if (key.shift) XTestFakeKeyEvent(display_, shift_, False, CurrentTime);
      }
    } else {
      if (action.press) {
        const auto [rx, ry] = on_screen(token.x, token.y);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, CurrentTime);
      }
      XTestFakeButtonEvent(display_, 1, action.press, CurrentTime);
    }
    XFlush(display_);
    if (action.press) std::printf("sent %zu %.3f\n", action.token, now_ms());
  }

  Display* display_;
  Window window_ = 0;
  XWindowAttributes attributes_{};
  Damage damage_ = 0;
  int damage_event_ = 0;
  // Whether a damage anywhere in the window was taken since this was last cleared.
  bool damaged_ = false;
  struct Picture {
    explicit Picture(Rect watched) : part(watched) {}
    Rect part;
    XShmSegmentInfo info{};
    XImage* image = nullptr;
  };
  std::vector<std::unique_ptr<Picture>> pictures_;
  KeyCode shift_ = 0;
  KeyCode level3_ = 0;
};

std::optional<Token> read_token(const Typist& typist, const std::string& text) {
  if (text.size() < 3 || text[1] != ':') return std::nullopt;
  const std::string value = text.substr(2);
  const char* end = value.data() + value.size();
  if (text[0] == 'k') {
    unsigned point = 0;
    if (std::from_chars(value.data(), end, point, 16).ptr != end) return std::nullopt;
    // Latin-1 code points are their own keysyms; the others are offset into the Unicode range.
    const KeySym symbol = point < 0x100 ? point : 0x01000000 | point;
    if (auto key = typist.key_for(symbol)) return Token{key};
    return std::nullopt;
  }
  if (text[0] == 's') {
    if (auto key = typist.key_for(XStringToKeysym(value.c_str()))) return Token{key};
    return std::nullopt;
  }
  if (text[0] == 'c') {
    Token token;
    if (std::sscanf(value.c_str(), "%d,%d", &token.x, &token.y) == 2) return token;
  }
  return std::nullopt;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bench_window_typing: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor) ||
      !XDamageQueryExtension(display, &event, &error) || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "bench_window_typing: the display lacks XTEST, DAMAGE or MIT-SHM\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Typist typist(display);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "window") {
      unsigned long id = 0;
      words >> id;
      typist.set_window(static_cast<Window>(id));
      std::printf("ok\n");
    } else if (command == "region") {
      std::vector<Rect> parts;
      Rect part;
      while (words >> part.x >> part.y >> part.width >> part.height) parts.push_back(part);
      if (typist.set_region(parts))
        std::printf("ok\n");
      else
        std::printf("error cannot share images with the display\n");
    } else if (command == "move") {
      int x = 0, y = 0;
      words >> x >> y;
      typist.move(x, y);
      std::printf("ok\n");
    } else if (command == "grab") {
      std::printf("picture %016llx\n", static_cast<unsigned long long>(typist.grab()));
    } else if (command == "clock") {
      std::printf("clock %.3f %.3f\n", now_ms(), now_ms(CLOCK_REALTIME));
    } else if (command == "play") {
      double interval = 0, settle = 0;
      words >> interval >> settle;
      std::vector<Token> tokens;
      std::string text;
      bool readable = true;
      while (words >> text) {
        auto token = read_token(typist, text);
        if (!token) {
          std::printf("error no key for %s\n", text.c_str());
          readable = false;
          break;
        }
        tokens.push_back(*token);
      }
      if (readable) typist.play(tokens, interval, settle);
    } else {
      std::printf("error unknown command %s\n", command.c_str());
    }
  }
  XCloseDisplay(display);
  return 0;
}
