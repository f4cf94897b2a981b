// The hub: one value fanned out to several outputs, in number order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/link.h"

namespace vantrel {

// A fan-out: fires its outputs in number order, each with its own copy of the value it got;
// each output's chain ends before the next fires; unconnected outputs are skipped.
class THIHub : public Element {
public:
    THIHub(std::string name, int outputs) : Element(std::move(name)), out(static_cast<std::size_t>(outputs)) {}

    void fanOut(TData& v, std::uint16_t) {
        std::size_t last = out.size();
        while (last > 0 && !out[last - 1].connected()) --last;
        // The last connected output gets the hub's own copy itself: nobody reads it afterwards.
        for (std::size_t i = 0; i < last; ++i) {
            if (i + 1 == last)
                out[i].fire(std::move(v));
            else
                out[i].fire(v);
        }
    }

    std::vector<Event> out;  // out[0] is output 1
};

}  // namespace vantrel
