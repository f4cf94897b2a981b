// When memory runs out on the way of a user's action: the action is abandoned, what it built is
// unwound, the user is told in the usual message box, and the program goes on.
#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vantrel {

// Shows "Not enough memory to " followed by the parts of what; a box that itself finds no memory
// is left out.
inline void tellOutOfMemory(platform::Platform& platform, std::string_view caption,
                            std::initializer_list<std::string_view> what) noexcept {
    try {
        std::string text = "Not enough memory to ";
        for (std::string_view part : what) text += part;
        platform.windows().errorBox(std::string(caption), text);
    } catch (const std::bad_alloc&) {
    }
}

// Runs work(); when an allocation inside it fails, tells the user and returns false.
template <class Work>
bool runWithMemory(platform::Platform& platform, std::string_view caption,
                   std::initializer_list<std::string_view> what, Work&& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        tellOutOfMemory(platform, caption, what);
        return false;
    }
}

}  // namespace vantrel
