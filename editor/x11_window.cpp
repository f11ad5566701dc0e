// Plain Xlib, one connection per window: a child of the host's window with XEmbed information,
// the buffer shown with XPutImage. Nothing here can raise an X error in normal use: the window is
// only touched while it exists (its DestroyNotify is watched, as hosts may destroy their window
// first).
#include "editor/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "editor/face_palette.h"
#include "editor/scale_step.h"

namespace editor {

// Shows a face's pixel buffer in a child of the host's window and turns X events into calls on the
// face. Opening connects, checks the visual, sizes the window from the face's scale and makes the
// first buffer. After that idle() drives the work: it drains the event queue, which updates the
// face, the buffer size and two flags, and then paints if a flag is set or the meter interval has
// passed. The connection record, the pixel buffer and its image header are shared by these steps,
// and the buffer's size has to agree with the image at all times.
struct X11Connection {
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    // Describes pixels_ to Xlib without copying it, so the two are replaced together in
    // resizeBuffer().
    XImage* image = nullptr;
    // True from creation until DestroyNotify is read. Requests that name the window test it first,
    // because the host can remove the window at any time.
    bool windowAlive = false;
};

namespace {

constexpr uint64_t kMeterFrameMs = 33;
constexpr uint64_t kDoubleClickMs = 400;
// Pixels, tested separately across and down.
constexpr int32_t kDoubleClickDistance = 4;
constexpr long kXembedMapped = 1;

// Monotonic, so setting the system clock cannot stall or rush the meters. Press times come from
// the X server's own clock and are not compared with this one.
uint64_t nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// The screen's Xft.dpi resource, or 0 when it has none.
double screenDpi(Display* display) {
    // The string holds all resources as lines of name, colon and value. The number starts 8
    // characters after the match, the length of the name with its colon, and strtod skips the
    // blanks before it.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 0.0;
    const char* at = std::strstr(resources, "Xft.dpi:");
    if (at == nullptr) return 0.0;
    return std::strtod(at + 8, nullptr);
}

Modifiers modifiersOf(unsigned state) {
    Modifiers m;
    m.shift = (state & ShiftMask) != 0;
    m.control = (state & ControlMask) != 0;
    return m;
}

}  // namespace

X11Window* X11Window::open(uint64_t parent, double hostScale, Face& face) {
    if (parent == 0) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return nullptr;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // The buffer's pixels are 0x00RRGGBB: a true-colour visual of 24 or 32 bits takes them as
    // they are.
    if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 || visual->green_mask != 0x00ff00 ||
        visual->blue_mask != 0x0000ff) {
        XCloseDisplay(display);
        return nullptr;
    }
    X11Window* self = new (std::nothrow) X11Window(face);
    X11Connection* x = new (std::nothrow) X11Connection;
    // The destructor cannot close the display here, since x_ is still null at this point. Past the
    // assignment below it owns the connection, so a later failure only has to delete self.
    if (self == nullptr || x == nullptr) {
        delete self;
        delete x;
        XCloseDisplay(display);
        return nullptr;
    }
    self->x_ = x;
    x->display = display;
    // Has to come before the width and height are read, as the face's size depends on its step.
    // With a host scale of 0 and an Xft.dpi of 144, the factor is 1.5 and the step is 1; a host
    // passing 125 gets 1.25 and also step 1.
    face.setScaleStep(scaleStepFor(hostScale, screenDpi(display)));

    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | StructureNotifyMask | FocusChangeMask;
    // Colormap and border pixel are given explicitly because the host's window may have another
    // visual or depth, and inheriting them from it would then make the creation fail with
    // BadMatch.
    attributes.colormap = DefaultColormap(display, screen);
    attributes.border_pixel = 0;
    // The server fills newly exposed parts with this colour until the next paint covers them.
    attributes.background_pixel = palette::kCaseBottom;
    const uint32_t width = static_cast<uint32_t>(face.width());
    const uint32_t height = static_cast<uint32_t>(face.height());
    x->window = XCreateWindow(display, static_cast<Window>(parent), 0, 0, width, height, 0, depth,
                              InputOutput, visual,
                              CWEventMask | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    x->windowAlive = true;
    // A name, so that tools and tests can find the window.
    XStoreName(display, x->window, "Velvetron editor");
    // XEmbed: protocol version 0, mapped.
    const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    // Xlib takes format 32 property data as an array of long, even where long is 64 bits, so a
    // 32-bit integer type would be read wrongly.
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(display, x->window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = static_cast<int>(width);
    hints.min_height = hints.base_height = static_cast<int>(height);
    XSetWMNormalHints(display, x->window, &hints);
    x->gc = XCreateGC(display, x->window, 0, nullptr);
    // Hosts that size their own window (not ours) to something else: the window follows theirs,
    // so no strip of it stays undrawn.
    x->parent = static_cast<Window>(parent);
    // Event masks are kept per client, so this does not disturb what the host itself selected on
    // its window.
    XSelectInput(display, x->parent, StructureNotifyMask);
    if (!self->resizeBuffer(width, height)) {
        delete self;
        return nullptr;
    }
    // Nothing is drawn yet: wholeWindowDue_ starts true, so the first idle() paints everything.
    XMapWindow(display, x->window);
    XFlush(display);
    return self;
}

X11Window::~X11Window() {
    if (x_ != nullptr) {
        if (x_->image != nullptr) {
            x_->image->data = nullptr;  // the buffer is ours
            XDestroyImage(x_->image);
        }
        // A host may have destroyed its window (and ours with it) already: read what the server
        // said before touching ours.
        XSync(x_->display, False);
        handleEvents();
        if (x_->gc != nullptr) XFreeGC(x_->display, x_->gc);
        // Destroying a window that is already gone would raise BadWindow, and Xlib's default error
        // handler ends the process.
        if (x_->windowAlive) XDestroyWindow(x_->display, x_->window);
        XCloseDisplay(x_->display);
        delete x_;
    }
    std::free(pixels_);
}

// Replaces buffer and image as a pair, and changes no member until both new ones exist. On failure
// the old pair and its size stay in use and still match. Zero sizes become 1, so the image is
// never empty.
bool X11Window::resizeBuffer(uint32_t width, uint32_t height) {
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // After setSize() the server's ConfigureNotify reports the size already in place, and this
    // return avoids a second allocation and repaint.
    if (width == width_ && height == height_ && pixels_ != nullptr) return true;
    auto* pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (pixels == nullptr) return false;
    // Rows are width * 4 bytes with no padding, which is why paint() can pass the width as the
    // canvas stride.
    XImage* image = XCreateImage(x_->display, DefaultVisual(x_->display, DefaultScreen(x_->display)),
                                 static_cast<unsigned>(DefaultDepth(x_->display, DefaultScreen(x_->display))),
                                 ZPixmap, 0, reinterpret_cast<char*>(pixels), width, height, 32,
                                 static_cast<int>(width * 4));
    if (image == nullptr) {
        std::free(pixels);
        return false;
    }
    if (x_->image != nullptr) {
        // XDestroyImage also frees the data it points to, so the pointer is cleared first and
        // pixels_ is freed once, below.
        x_->image->data = nullptr;
        XDestroyImage(x_->image);
    }
    std::free(pixels_);
    x_->image = image;
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    // The new buffer is all zero, so painting only the changed areas would leave the rest black.
    wholeWindowDue_ = true;
    return true;
}

uint64_t X11Window::window() const { return x_->window; }

// Gives the size the face wants at its current scale, which can differ from the window's present
// width_ and height_.
void X11Window::size(uint32_t& width, uint32_t& height) const {
    width = static_cast<uint32_t>(face_.width());
    height = static_cast<uint32_t>(face_.height());
}

// The buffer is resized and painted at once instead of waiting for the server to confirm the new
// size.
void X11Window::setSize(uint32_t width, uint32_t height) {
    if (!x_->windowAlive || width == 0 || height == 0) return;
    XResizeWindow(x_->display, x_->window, width, height);
    resizeBuffer(width, height);
    paint(true);
}

void X11Window::setScale(double hostScale) {
    face_.setScaleStep(scaleStepFor(hostScale, screenDpi(x_->display)));
    wholeWindowDue_ = true;
    const uint32_t width = static_cast<uint32_t>(face_.width());
    const uint32_t height = static_cast<uint32_t>(face_.height());
    if (x_->windowAlive) {
        XSizeHints hints{};
        hints.flags = PMinSize | PBaseSize;
        hints.min_width = hints.base_width = static_cast<int>(width);
        hints.min_height = hints.base_height = static_cast<int>(height);
        XSetWMNormalHints(x_->display, x_->window, &hints);
    }
    setSize(width, height);
}

int X11Window::fileDescriptor() const { return ConnectionNumber(x_->display); }

// Empties the queue without blocking, since XNextEvent is called only when XPending reports an
// event. Exposure and input only set flags here; painting is left to idle(), so a burst of events
// costs one repaint.
void X11Window::handleEvents() {
    while (XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        // Must stand before the test for our own window, which would drop the host's events. Only
        // the resize is requested here; the buffer follows when our own ConfigureNotify arrives.
        if (event.type == ConfigureNotify && event.xconfigure.window == x_->parent && x_->windowAlive) {
            // Hosts that size their own window: the editor's follows it, when it holds the face.
            // Never below the face's size: a host's window that starts small (as toolkits' do
            // before they read the editor's size) would otherwise make the editor small for good.
            if (event.xconfigure.width >= face_.width() && event.xconfigure.height >= face_.height() &&
                (static_cast<uint32_t>(event.xconfigure.width) != width_ ||
                 static_cast<uint32_t>(event.xconfigure.height) != height_))
                XResizeWindow(x_->display, x_->window, static_cast<unsigned>(event.xconfigure.width),
                              static_cast<unsigned>(event.xconfigure.height));
            continue;
        }
        if (event.xany.window != x_->window) continue;
        switch (event.type) {
            case Expose: wholeWindowDue_ = true; break;
            case DestroyNotify: x_->windowAlive = false; break;
            case ConfigureNotify:
                resizeBuffer(static_cast<uint32_t>(event.xconfigure.width),
                             static_cast<uint32_t>(event.xconfigure.height));
                break;
            case ButtonPress: {
                // Takes off the same centring offset that paint() uses as its origin, so the two
                // have to change together. In a window 1000 wide with a face 800 wide, the offset
                // is 100 and a press at 150 reaches the face as 50.
                const int32_t fx = event.xbutton.x - (static_cast<int32_t>(width_) - face_.width()) / 2;
                const int32_t fy = event.xbutton.y - (static_cast<int32_t>(height_) - face_.height()) / 2;
                const Modifiers m = modifiersOf(event.xbutton.state);
                inputSinceLastPaint_ = true;
                // X reports wheel notches as presses of buttons 4 (up) and 5 (down). Their
                // releases are ignored below.
                if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
                    face_.wheel(fx, fy, event.xbutton.button == Button4 ? 1 : -1, m);
                } else if (event.xbutton.button == Button1) {
                    // A press at 10300 ms, 3 pixels from one at 10000 ms, counts as double: 300 is
                    // below 400 and 3 is within 4. The starting place of -1000 keeps the very
                    // first press on the face from matching.
                    const bool twice = event.xbutton.time - lastPressTime_ < kDoubleClickMs &&
                                       std::abs(fx - lastPressX_) <= kDoubleClickDistance &&
                                       std::abs(fy - lastPressY_) <= kDoubleClickDistance;
                    face_.pointerDown(fx, fy, m, twice);
                    // A third click starts counting again.
                    lastPressTime_ = twice ? 0 : event.xbutton.time;
                    lastPressX_ = fx;
                    lastPressY_ = fy;
                }
                break;
            }
            case ButtonRelease:
                if (event.xbutton.button == Button1) {
                    // Where the button came up is the drag's last position.
                    face_.pointerMove(event.xbutton.x - (static_cast<int32_t>(width_) - face_.width()) / 2,
                                      event.xbutton.y - (static_cast<int32_t>(height_) - face_.height()) / 2,
                                      modifiersOf(event.xbutton.state));
                    face_.pointerUp();
                    inputSinceLastPaint_ = true;
                }
                break;
            case MotionNotify: {
                // Only the latest of the moves in a row counts (not past a press or release).
                XEvent next;
                // The peek leaves the event queued, so a release, or a move in another window,
                // ends the loop and is handled in its turn.
                while (XPending(x_->display) > 0 && (XPeekEvent(x_->display, &next), next.type == MotionNotify) &&
                       next.xany.window == x_->window)
                    XNextEvent(x_->display, &event);
                const int32_t fx = event.xmotion.x - (static_cast<int32_t>(width_) - face_.width()) / 2;
                const int32_t fy = event.xmotion.y - (static_cast<int32_t>(height_) - face_.height()) / 2;
                face_.pointerMove(fx, fy, modifiersOf(event.xmotion.state));
                inputSinceLastPaint_ = true;
                break;
            }
            case KeyPress: {
                char text[8] = {};
                KeySym keysym = NoSymbol;
                // The result is a byte count with no terminator added. Keys without text, such as
                // the arrows, give 0 and send nothing to the face. Enter, Escape and Backspace
                // also yield control characters, so they are picked out by keysym first.
                const int count = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
                if (keysym == XK_Return || keysym == XK_KP_Enter)
                    face_.key(Key::Enter, 0);
                else if (keysym == XK_Escape)
                    face_.key(Key::Escape, 0);
                else if (keysym == XK_BackSpace)
                    face_.key(Key::Backspace, 0);
                else
                    for (int i = 0; i < count; ++i) face_.key(Key::Character, text[i]);
                inputSinceLastPaint_ = true;
                break;
            }
            default: break;
        }
    }
}

void X11Window::idle() {
    if (x_ == nullptr) return;
    handleEvents();
    if (!x_->windowAlive) return;
    // Meters move at most about 30 times a second; input and exposure are shown at once.
    const uint64_t now = nowMs();
    // lastPaintMs_ advances only when something was really drawn, so after a quiet spell the first
    // meter movement appears without waiting.
    if (!wholeWindowDue_ && !inputSinceLastPaint_ && now - lastPaintMs_ < kMeterFrameMs) return;
    paint(wholeWindowDue_);
}

void X11Window::paint(bool everything) {
    if (!x_->windowAlive || pixels_ == nullptr) return;
    const Rect window{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    const int32_t originX = (window.width - face_.width()) / 2;
    const int32_t originY = (window.height - face_.height()) / 2;
    std::array<Rect, Face::kMaxDirty> areas;
    // Fetched on a full repaint too, where the single area set below replaces the list.
    int32_t count = face_.takeDirty(areas);
    Canvas canvas(pixels_, window.width, window.height, window.width);
    if (everything) {
        // Around the face (a host's size larger than asked for) the case's colour.
        canvas.fill(window, palette::kCaseBottom);
        // In the face's coordinates, so that onBuffer() brings it back to the whole window. With
        // an origin of 100, 50 the area starts at -100, -50 and lands on 0, 0.
        areas[0] = {-originX, -originY, window.width, window.height};
        count = 1;
    }
    inputSinceLastPaint_ = false;
    wholeWindowDue_ = false;
    canvas.setOrigin(originX, originY);
    bool painted = false;
    for (int32_t i = 0; i < count; ++i) {
        const Rect area = intersection(canvas.onBuffer(areas[i]), window);
        if (area.empty()) continue;
        // The whole face is asked to paint for each area; the clip confines the drawing to that
        // area.
        canvas.setClip(area);
        face_.paint(canvas);
        // Source and destination positions are equal because the image covers the window pixel for
        // pixel.
        XPutImage(x_->display, x_->window, x_->gc, x_->image, area.x, area.y, area.x, area.y,
                  static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
        painted = true;
    }
    if (!painted) return;
    lastPaintMs_ = nowMs();
    XFlush(x_->display);
}

}  // namespace editor
