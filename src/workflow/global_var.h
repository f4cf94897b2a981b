// Named variables: values shared by name across the whole process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "runtime/link.h"

namespace vantrel {

// The process-wide table of named variables. Keys are names with ASCII A-Z turned into
// a-z; entries are never removed while the program runs. An entry is shared with every
// element bound to it, so clearing the table between tests never leaves an element
// holding a dangling entry.
class GlobalVarTable {
public:
    // The entry for name, added holding a value of kind none when absent.
    static std::shared_ptr<TData> bind(const std::string& name);
    static std::string key(const std::string& name);
    // Forgets every entry, so each test starts from an empty table.
    static void resetForTests();

private:
    static std::map<std::string, std::shared_ptr<TData>>& entries();
};

class THIGlobalVar : public Element {
public:
    // Binds to varName; the empty name binds to nothing.
    THIGlobalVar(std::string name, const std::string& varName);

    // Stores a single copy of v (any chain dropped), then fires onValue with v.
    void doValue(TData& v, std::uint16_t index);
    // A copy of the stored value, kind included; kind none when bound to nothing.
    TData value(std::uint16_t index) const;
    // Sets the value without firing anything (the schema's initial value).
    void setValue(const TData& v);

    Event onValue;

private:
    std::shared_ptr<TData> entry_;
};

}  // namespace vantrel
