// The table of named variables and the elements bound to it.
#include "workflow/global_var.h"

namespace vantrel {

std::map<std::string, std::shared_ptr<TData>>& GlobalVarTable::entries() {
    // Built on the first call, so a bind made while other statics are still being constructed
    // finds a ready table.
    static std::map<std::string, std::shared_ptr<TData>> table;
    return table;
}

std::string GlobalVarTable::key(const std::string& name) {
    std::string k = name;
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
}

std::shared_ptr<TData> GlobalVarTable::bind(const std::string& name) {
    std::shared_ptr<TData>& slot = entries()[key(name)];
    // A new name leaves a null slot in the map; filling it through the reference makes later
    // binds, "Count" and "COUNT" alike, share one value.
    if (!slot) slot = std::make_shared<TData>();
    return slot;
}

void GlobalVarTable::resetForTests() { entries().clear(); }

THIGlobalVar::THIGlobalVar(std::string name, const std::string& varName) : Element(std::move(name)) {
    if (!varName.empty()) entry_ = GlobalVarTable::bind(varName);
}

void THIGlobalVar::setValue(const TData& v) {
    if (!entry_) return;
    *entry_ = v.single();
    entry_->pendingResult = nullptr;  // a stored value belongs to no work point
}

void THIGlobalVar::doValue(TData& v, std::uint16_t) {
    // Stored before firing, so whatever reads value() during the chain already gets the new value.
    setValue(v);
    onValue.fire(v);
}

TData THIGlobalVar::value(std::uint16_t) const { return entry_ ? *entry_ : TData::none(); }

}  // namespace vantrel
