// A definition's objects, presets and references, read in the game's order.
#include "game/definition_reader.h"

#include <algorithm>

namespace vantrel::game {

namespace {

// Reads one definition line by line, keeps the objects still open on a stack, and records in the
// loader's shared state the presets it defines and the references that do not resolve. run()
// closes finished objects before it hands a line to property(), so the top of the stack is then
// that line's parent. Sprite, icon, background and debris files wait in the object that owns them
// until endObject() knows its frame count; other files are checked at once. Includes are read
// through the loader at the line that names them.
constexpr std::size_t kFramesListed = 3;  // missing frames named one by one up to this

std::string subjectOf(std::string_view key, std::string_view value) {
    std::string s(key);
    s += " = ";
    s += value;
    return s;
}

}  // namespace

void DefinitionReader::run(std::string_view text) {
    BlockReader r(text);
    for (PropertyLine l; r.next(l);) {
        while (!stack_.empty() && stack_.back().depth >= l.depth) endObject();
        property(l);
        Object o;
        // Each line is pushed as an object, a plain property too, since deeper lines may follow
        // it. The views point into the text, which must outlive the run.
        o.depth = l.depth, o.line = l.number, o.key = l.key, o.cls = l.value;
        stack_.push_back(std::move(o));
    }
    while (!stack_.empty()) endObject();
}

void DefinitionReader::add(std::size_t line, FindingKind kind, std::string subject, std::string reason, bool same) {
    Finding f;
    f.file = rec().path, f.line = line, f.kind = kind, f.subject = std::move(subject), f.reason = std::move(reason);
    f.sameReference = same;
    // Further findings of one reference are listed but not counted, so a sprite with three missing
    // frames adds one to unresolved.
    if (!same) ++rec().unresolved;
    rec().findings.push_back(std::move(f));
}

void DefinitionReader::property(const PropertyLine& l) {
    Object* parent = stack_.empty() ? nullptr : &stack_.back();
    const std::string_view k = l.key;
    if (k == "IncludeFile" && !l.value.empty()) return include(l);
    if (k == "CopyOf") {
        if (parent && !parent->cls.empty() && !l.value.empty()) copyOf(l, *parent);
        return;
    }
    if (k == "Require") return require(l);
    if (parent && k == "PresetName") parent->presetName = l.value;
    // Zero means "not given" in these fields, so a written count of 0 is stored as 1.
    if (parent && k == "FrameCount") parent->frames = std::max<std::size_t>(1, countValue(l.value));
    if (parent && k == "DebrisPieceCount") parent->debris = std::max<std::size_t>(1, countValue(l.value));
    if (!namesFile(k, l.value)) return;
    // For a FilePath under a SpriteFile, the parent is the SpriteFile line and the owner is the
    // object around it, where FrameCount stands.
    Object* owner = stack_.size() >= 2 ? &stack_[stack_.size() - 2] : nullptr;
    Rule rule = Rule::Plain;
    if (k == "FilePath" && parent && owner) {
        if (parent->key == "SpriteFile") rule = Rule::Sprite;
        else if (parent->key == "BitmapFile" && owner->cls == "Icon") rule = Rule::Icon;
        else if (parent->key == "BitmapFile" && owner->cls == "SLBackground") rule = Rule::Background;
        else if (parent->key == "DebrisFile" && owner->cls == "TerrainDebris") rule = Rule::Debris;
    }
    if (rule == Rule::Plain) return reference(l.number, k, l.value, 0);
    // The check has to wait because FrameCount or CopyOf may come after the file's line. The owner
    // is not null here: a rule other than Plain is chosen only when there is one.
    owner->pending.push_back({l.number, k, l.value, rule});
}

void DefinitionReader::endObject() {
    Object& o = stack_.back();
    // A count of the object's own wins over the one taken from its CopyOf, whichever line came
    // first.
    const std::size_t frames = o.frames ? o.frames : o.inherited;
    for (const Pending& p : o.pending) {
        // An icon without a frame count loads nothing.
        if (p.rule == Rule::Icon && frames == 0) continue;
        // The number is at least 1 here, which keeps these files apart from plain ones, passed
        // with 0: for 1, reference() also accepts the first frame's file.
        const std::size_t n = p.rule == Rule::Debris ? std::max<std::size_t>(1, o.debris) : std::max<std::size_t>(1, frames);
        reference(p.line, p.key, p.value, n);
    }
    // Registered only when the object closes: its frame count is final then, and a CopyOf inside
    // the object cannot resolve to this same entry.
    if (!o.presetName.empty() && !o.cls.empty()) {
        Preset p;
        p.cls = std::string(o.cls), p.name = std::string(storedPresetName(o.presetName));
        p.module = rec().module, p.file = g_.registry_.fileName(rec().path), p.line = o.line, p.frames = frames;
        g_.registry_.add(std::move(p));
    }
    stack_.pop_back();
}

void DefinitionReader::copyOf(const PropertyLine& l, Object& parent) {
    ++rec().presets;
    const std::size_t module = rec().module;
    if (const Preset* p = g_.registry_.copyOf(l.value, parent.cls, module)) {
        parent.inherited = p->frames;
        return;
    }
    add(l.number, FindingKind::Preset, subjectOf(l.key, l.value),
        "no " + std::string(parent.cls) + " of that name is loaded here");
    // The finding is the one add() has just pushed. It keeps what the lookup was made with, and
    // presetsAt marks how many presets were registered by this line.
    Finding& f = rec().findings.back();
    f.presetValue = std::string(l.value), f.presetClass = std::string(parent.cls);
    f.module = module, f.presetsAt = g_.registry_.all().size();
}

void DefinitionReader::require(const PropertyLine& l) {
    // A file the game does not reach (a moved module's own index among them) requires nothing.
    if (rec().alone) return;
    ++rec().references;
    // The added slash lets a bare "Gun.rte" be split like a preset name with nothing after the
    // module.
    const PresetName p = splitPresetName(std::string(l.value) + "/");
    const std::size_t m = g_.registry_.moduleNamed(p.module);
    // Module numbers follow the load order, so a lower number is a module loaded before this one
    // and the requirement is met.
    if (m != std::string::npos && m < rec().module) return;
    std::string why;
    if (m == rec().module) why = "names the module itself";
    else if (m != std::string::npos) why = g_.registry_.modules()[m] + " loads after this module: the game stops";
    else why = "no such module is loaded: the game stops";
    add(l.number, FindingKind::Require, subjectOf(l.key, l.value), why);
}

void DefinitionReader::include(const PropertyLine& l) {
    ++rec().references;
    if (g_.onReference) g_.onReference(rec().path, l.number, l.key, l.value, 0);
    const std::string path(l.value);
    const std::string subject = subjectOf(l.key, l.value);
    if (const std::string bad = pathProblem(path); !bad.empty())
        return add(l.number, FindingKind::Include, subject, bad + "; the game stops");
    const FileLookup::Answer& a = g_.lookup_.find(path);
    if (a.found == FileLookup::Found::OtherCase)
        return add(l.number, FindingKind::LetterCase, subject,
                   "on disk it is " + a.onDisk + ": the game compares letter case exactly; the game stops");
    if (a.found == FileLookup::Found::None)
        return add(l.number, FindingKind::Include, subject,
                   "no such file; the game stops: Failed to open included data file \"" + path + "\"");
    // Files still being read are looked at before the files already recorded, so that a cycle is
    // reported and not taken for a file that was read earlier.
    for (const std::size_t r : g_.reading_)
        if (g_.files_[r].path == path) return add(l.number, FindingKind::Include, subject, "includes itself");
    if (g_.records_.count(path)) return;  // read once already: its presets are there
    // The included file belongs to the same module and is read before the next line here, so lines
    // below can copy its presets.
    g_.read(path, rec().module, record_, rec().alone);
}

void DefinitionReader::reference(std::size_t line, std::string_view key, std::string_view value, std::size_t frames) {
    ++rec().references;
    if (g_.onReference) g_.onReference(rec().path, line, key, value, frames);
    const std::string subject = subjectOf(key, value);
    const std::string path(value);
    if (const std::string bad = pathProblem(path); !bad.empty()) return add(line, FindingKind::MissingFile, subject, bad);
    if (frames > 1) return framesOf(line, subject, value, frames);
    FileLookup::Answer a = g_.lookup_.findWithAlternatives(path);
    if (frames == 1 && a.found != FileLookup::Found::Exact) {
        // A sprite of one frame may be its first frame's file.
        const FileLookup::Answer first = g_.lookup_.findWithAlternatives(frameName(value, 0));
        // The first frame's file stands in when the plain name is not found at all, and an exact
        // first frame also beats a plain name that differs in letter case. If both differ in case,
        // the plain name's answer is reported.
        if (first.found != FileLookup::Found::None && a.found == FileLookup::Found::None) a = first;
        if (first.found == FileLookup::Found::Exact) a = first;
    }
    if (a.found == FileLookup::Found::Exact) return;
    if (a.found == FileLookup::Found::None) return add(line, FindingKind::MissingFile, subject, "no such file");
    add(line, FindingKind::LetterCase, subject, "on disk it is " + a.onDisk + ": the game compares letter case exactly");
}

void DefinitionReader::framesOf(std::size_t line, const std::string& subject, std::string_view value, std::size_t n) {
    std::vector<std::size_t> missing;
    std::vector<std::pair<std::string, std::string>> otherCase;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string name = frameName(value, k);
        const FileLookup::Answer a = g_.lookup_.findWithAlternatives(name);
        if (a.found == FileLookup::Found::None) missing.push_back(k);
        if (a.found == FileLookup::Found::OtherCase) otherCase.emplace_back(name, a.onDisk);
    }
    // Whichever finding comes first, of either kind, is the one that counts; the rest are marked
    // as the same reference.
    bool first = true;
    auto one = [&](FindingKind kind, std::string why) {
        add(line, kind, subject, std::move(why), !first);
        first = false;
    };
    // With 5 of 8 frames missing there is one finding that names the first and last missing frame,
    // though frames between them may exist; with 3 missing there are three findings.
    if (missing.size() > kFramesListed)
        one(FindingKind::MissingFile, std::to_string(missing.size()) + " of its " + std::to_string(n) + " frames (" +
                                          frameName(value, missing.front()) + " ... " + frameName(value, missing.back()) +
                                          "): no such file");
    else
        for (const std::size_t k : missing) one(FindingKind::MissingFile, "frame " + frameName(value, k) + ": no such file");
    // Frames found in another letter case are listed one by one without a limit, since each has
    // its own name on disk to show.
    for (const auto& [name, exact] : otherCase)
        one(FindingKind::LetterCase, "frame " + name + ": on disk it is " + exact + ": the game compares letter case exactly");
}

}  // namespace vantrel::game
