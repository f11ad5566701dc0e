// The inline display extension that Ardour's mixer strip draws: our own declarations of its two
// records, and the instance's part of it, which draws the readouts with the editor's painter
// into pixels of its own. The host asks for a drawing on its user-interface thread; the audio
// thread only asks the host to draw again when a readout moved (queue_draw, which hosts make safe
// to call there).
#pragma once

#include <cstdint>

#include <lv2/core/lv2.h>

namespace host::lv2 {

inline constexpr const char* kInlineDisplayInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* kInlineDisplayQueueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

// A picture in the host's drawing library's layout: 32-bit pixels, alpha in the top byte,
// premultiplied (ours are opaque), `stride` bytes a row.
struct InlineDisplayImage {
    unsigned char* data;
    int width;
    int height;
    int stride;
};

struct InlineDisplayInterface {
    InlineDisplayImage* (*render)(LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

struct InlineDisplayQueueDraw {
    void* handle;
    void (*queueDraw)(void* handle);
};

static_assert(sizeof(InlineDisplayImage) == sizeof(void*) + 3 * sizeof(int) +
                                                (sizeof(void*) == 8 ? 4 : 0),
              "the image record is a pointer and three ints");

class InlineDisplay {
public:
    InlineDisplay() = default;
    ~InlineDisplay();
    InlineDisplay(const InlineDisplay&) = delete;
    InlineDisplay& operator=(const InlineDisplay&) = delete;

    // The host's queue_draw feature, if it gives one.
    void setHost(const LV2_Feature* const* features);
    // Audio thread, after each run: asks for a drawing when the readouts moved.
    void readoutsChanged(float vu, float glow);
    // User-interface thread: the readouts drawn at the host's width, null without memory.
    InlineDisplayImage* render(uint32_t width, uint32_t maxHeight, float vu, float glow);

private:
    const InlineDisplayQueueDraw* queueDraw = nullptr;
    float lastVu = -1000.0f;
    float lastGlow = -1.0f;
    uint32_t* pixels = nullptr;
    uint32_t capacity = 0;
    InlineDisplayImage image{};
};

}  // namespace host::lv2
