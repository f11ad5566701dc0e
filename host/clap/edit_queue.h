// The editor's edits on their way to the host, as CLAP has a plug-in send them: output events
// of the next process or flush call. Written on the UI thread and read by whichever of the two
// runs (never both at once), through a ring of fixed room, so that the reader neither waits nor
// allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "host/clap/clap_abi.h"

namespace host::clapbinding {

struct EditorEdit {
    enum Kind : uint8_t { Begin, Value, End };
    Kind kind = Value;
    clap::Id id = clap::kInvalidId;
    double value = 0.0;  // plain, as the host reads the parameter (Value only)
};

class EditQueue {
public:
    static constexpr uint32_t kCapacity = 1024;

    // UI thread. False when full: the edit is dropped (the cell already holds the value).
    bool push(const EditorEdit& edit) {
        const uint32_t tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kCapacity) return false;
        edits[tail % kCapacity] = edit;
        written.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The reader: the oldest edit, or null; pop drops it once the host took it.
    const EditorEdit* front() const {
        const uint32_t head = read.load(std::memory_order_relaxed);
        if (head == written.load(std::memory_order_acquire)) return nullptr;
        return &edits[head % kCapacity];
    }
    void pop() { read.store(read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<EditorEdit, kCapacity> edits{};
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};
};

}  // namespace host::clapbinding
