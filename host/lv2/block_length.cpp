/*
 * Reads one integer out of the host's feature list: it collects the URID map and the options
 * array, then searches the options by mapped key.
 */
#include "host/lv2/block_length.h"

#include <cstring>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

namespace host::lv2 {

int32_t announcedMaxBlockLength(const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    // The two features may come in either order, so nothing is mapped until the whole list has
    // been seen.
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if ((*f)->URI == nullptr || (*f)->data == nullptr) continue;
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
    if (map == nullptr || map->map == nullptr || options == nullptr) return 0;

    const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
    // The options array has no count; an entry with key 0 and a null value ends it.
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        // Type and size must both match before the copy below reads four bytes through an untyped
        // pointer.
        if (o->key != maxLength || o->type != intType || o->size != sizeof(int32_t) ||
            o->value == nullptr)
            continue;
        int32_t length = 0;
        std::memcpy(&length, o->value, sizeof length);
        // The first well-formed entry decides, and a zero or negative length counts as unsaid.
        return length > 0 ? length : 0;
    }
    return 0;
}

}  // namespace host::lv2
