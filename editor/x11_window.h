// The editor's window: the one part that knows X. A child of the host's window that shows the
// face's pixel buffer, passes pointer, wheel and key input to the face, and redraws what changed
// when idle() is called (meter movement at most about 30 times a second).
#pragma once

#include <cstdint>

#include "editor/face.h"

namespace editor {

struct X11Connection;

class X11Window {
public:
    // Null when no display can be opened or the window cannot be made. hostScale: 0 asks the
    // X server's Xft.dpi.
    static X11Window* open(uint64_t parent, double hostScale, Face& face);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    uint64_t window() const;
    void size(uint32_t& width, uint32_t& height) const;
    // The host's size: the face is drawn centred in it, the rest in the case's colour.
    void setSize(uint32_t width, uint32_t height);
    void setScale(double hostScale);
    int fileDescriptor() const;
    void idle();

private:
    explicit X11Window(Face& face) : face_(face) {}
    bool resizeBuffer(uint32_t width, uint32_t height);
    void handleEvents();
    void paint(bool everything);

    Face& face_;
    X11Connection* x_ = nullptr;
    uint32_t* pixels_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool wholeWindowDue_ = true;
    bool inputSinceLastPaint_ = false;
    uint64_t lastPaintMs_ = 0;
    // For double-clicks: the last press's time and place.
    uint64_t lastPressTime_ = 0;
    int32_t lastPressX_ = -1000;
    int32_t lastPressY_ = -1000;
};

}  // namespace editor
