// The game's load: modules in order, each index read with its includes in place.
#include "game/game_loader.h"

#include <algorithm>

#include "game/definition_reader.h"
#include "game/definition_rule.h"
#include "game/load_order.h"
#include "text/byte_search.h"

namespace vantrel::game {

namespace {

bool endsWithFolded(const std::string& name, std::string_view ext) {
    // Only the name is folded, so ext has to be given in lower case: "A.INI" matches ".ini".
    return name.size() >= ext.size() && foldedCase(std::string_view(name).substr(name.size() - ext.size())) == ext;
}

}  // namespace

std::string findingText(const Finding& f) { return f.subject.empty() ? f.reason : f.subject + ": " + f.reason; }

// The pointer goes into files_, which grows with each read(), so it must not be kept across one.
const FileRecord* GameLoader::record(const std::string& path) const {
    const auto it = records_.find(path);
    return it == records_.end() ? nullptr : &files_[it->second];
}

bool GameLoader::load() {
    std::vector<TreeEntry> tops;
    std::string reason;
    if (!tree_.list("", tops, reason)) {
        Finding f;
        f.kind = FindingKind::Unreadable, f.reason = reason;
        gameFindings_.push_back(std::move(f));
        return false;
    }
    std::vector<std::string> folders;
    for (const TreeEntry& e : tops)
        if (e.type == EntryType::Folder) folders.push_back(e.name);
    if (tree_.type("Base.rte/Settings.ini") == EntryType::File) {
        const ReadResult s = tree_.read("Base.rte/Settings.ini");
        if (s.status == ReadResult::Status::Ok) disabled_ = disabledModules(s.bytes);
    }
    // Qualified because the class has a loadOrder() of its own, which would hide the free function
    // here.
    order_ = game::loadOrder(folders, disabled_);
    std::vector<bool> official;
    for (const std::string& m : order_) official.push_back(isOfficialModule(m));
    registry_.setModules(order_, official);
    for (std::size_t m = 0; m < order_.size(); ++m) {
        std::vector<TreeEntry> entries;
        if (!tree_.list(order_[m], entries, reason)) continue;
        std::vector<std::string> files;
        for (const TreeEntry& e : entries)
            if (e.type == EntryType::File) files.push_back(e.name);
        const std::string index = indexFileOf(files);
        if (!index.empty()) read(order_[m] + "/" + index, m, std::string::npos, false);
    }
    return true;
}

// The files of one folder share a module: "X.rte/a.ini" and "X.rte/b/c.ini" both go to "X.rte",
// which the registry gets once, at the first of them.
void GameLoader::readAlone(const std::string& path) {
    if (reached(path)) return;
    const std::string module = path.substr(0, path.find('/'));
    auto [it, fresh] = aloneModules_.try_emplace(module, 0);
    if (fresh) it->second = registry_.addModule(module, false);
    read(path, it->second, std::string::npos, true);
}

// The record is reached by its index `at` throughout: an include read in the middle can grow
// files_ and move its records, so a reference kept from before would dangle.
void GameLoader::read(const std::string& path, std::size_t module, std::size_t includer, bool alone) {
    const std::size_t at = files_.size();
    records_.emplace(path, at);
    FileRecord r;
    r.path = path, r.module = module, r.alone = alone, r.includedBy = includer;
    r.presetsBefore = registry_.all().size();
    // Pushed before the file is opened, so a file that cannot be read still counts as reached and
    // has a place for its finding.
    files_.push_back(std::move(r));
    ReadResult bytes = tree_.read(path);
    auto unreadable = [&](std::string why) {
        Finding f;
        f.file = path, f.kind = FindingKind::Unreadable, f.reason = std::move(why);
        files_[at].findings.push_back(std::move(f));
        files_[at].unreadable = true;
    };
    switch (bytes.status) {
        case ReadResult::Status::Ok: break;
        case ReadResult::Status::Missing: return unreadable("no such file");
        case ReadResult::Status::Unreadable: return unreadable(bytes.reason);
        case ReadResult::Status::OutOfMemory: return unreadable("not enough memory to read it");
    }
    std::string_view text = bytes.bytes;
    std::size_t nuls = 0, controls = 0;
    countControlBytes(text, nuls, controls);
    if (definitionRule(nuls, controls) != NotADefinition::No) return unreadable(whyNotADefinition(nuls, controls));
    // A byte-order mark does not end the reading; it is counted as unresolved and the text goes on
    // with the mark still in it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        Finding f;
        f.file = path, f.line = 1, f.kind = FindingKind::Index;
        f.reason = "begins with a UTF-8 byte-order mark, which the game reads as part of its first line";
        files_[at].findings.push_back(std::move(f));
        ++files_[at].unresolved;
    }
    reading_.push_back(at);
    DefinitionReader(*this, at).run(text);
    reading_.pop_back();
}

std::string GameLoader::laterInModule(const Finding& f, const Preset& q) const {
    if (q.file == f.file) return "defined later in this file, at line " + std::to_string(q.line);
    // The chains of includes that read each file: where they part, one index includes the other's after.
    auto chain = [&](const std::string& file) {
        std::vector<std::size_t> c;
        for (const FileRecord* r = record(file); r; r = r->includedBy == std::string::npos ? nullptr : &files_[r->includedBy])
            c.push_back(static_cast<std::size_t>(r - files_.data()));
        std::reverse(c.begin(), c.end());
        return c;
    };
    const std::vector<std::size_t> a = chain(f.file), b = chain(std::string(q.file));
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    std::string why = "defined later in this module, in " + std::string(q.file) + ":" + std::to_string(q.line);
    if (k > 0 && k < a.size() && k < b.size())
        why += ", which " + files_[a[k - 1]].path + " includes after " + files_[a[k]].path;
    return why;
}

void GameLoader::finish() {
    for (FileRecord& r : files_) {
        for (Finding& f : r.findings) {
            if (f.kind != FindingKind::Preset || f.presetValue.empty()) continue;
            std::string why = whyNoPreset(registry_, f.presetValue, f.presetClass, f.module, f.presetsAt);
            // Matched by the words whyNoPreset() begins with; a change of wording there has to be
            // made here too, or the place of the later preset is lost.
            if (why.rfind("defined later in this module", 0) == 0) {
                const PresetName p = splitPresetName(f.presetValue);
                if (const std::vector<std::size_t>* same = registry_.named(foldedCase(p.name)))
                    for (const std::size_t k : *same) {
                        const Preset& q = registry_.all()[k];
                        if (q.module == f.module && q.order >= f.presetsAt && q.cls == f.presetClass && q.name == p.name) {
                            why = laterInModule(f, q);
                            break;
                        }
                    }
            }
            f.reason += ": " + why;
            // Cleared once the reason is added, so a second finish() does not add it again.
            f.presetValue.clear();
        }
        // Stable, so findings on one line keep their order and a sameReference one stays behind
        // the one it follows.
        std::stable_sort(r.findings.begin(), r.findings.end(),
                         [](const Finding& x, const Finding& y) { return x.line < y.line; });
    }
}

std::vector<WalkedFile> walkFiles(Tree& tree, const std::string& root) {
    std::vector<WalkedFile> out;
    const EntryType t = root.empty() ? EntryType::Folder : tree.type(root);
    if (t == EntryType::File) return {{root, ""}};
    if (t != EntryType::Folder) return {{root, "no such file or folder"}};
    std::vector<std::uint64_t> seen;
    auto walk = [&](auto&& self, const std::string& dir, std::size_t depth) -> void {
        // An identity of 0 is not remembered; for such folders only the depth limit ends a loop. A
        // folder with another identity is walked once, even when two links lead to it.
        if (const std::uint64_t id = tree.identity(dir); id != 0) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;  // a link back up
            seen.push_back(id);
        }
        std::vector<TreeEntry> entries;
        std::string reason;
        if (!tree.list(dir, entries, reason) || depth > 64) {
            out.push_back({dir, "cannot list it: " + reason});
            return;
        }
        std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
        for (const TreeEntry& e : entries) {
            const std::string path = joined(dir, e.name);
            const bool ours = endsWithFolded(e.name, ".ini") || endsWithFolded(e.name, ".lua");
            if (e.type == EntryType::Folder) self(self, path, depth + 1);
            else if (ours && e.type == EntryType::File) out.push_back({path, ""});
            else if (ours) {
                const ReadResult r = tree.read(path);
                out.push_back({path, r.reason.empty() ? std::string("not a regular file") : r.reason});
            }
        }
    };
    walk(walk, root, 0);
    return out;
}

}  // namespace vantrel::game
