// The native window's figures timed inside it, on the real schema and the Qt backend: the load of a definition until
// painted beside the floor (its bytes read and their lines counted), the resident size after it, and ten letters
// typed as one word at the start, middle and end of long lines, each until painted. Prints RESULT lines as the Win32
// program's benchmark does; asserts nothing.
// Usage: vantrel_qt_bench [--smoke]   (offscreen unless QT_QPA_PLATFORM names another platform)
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/qt_platform.h"
#include "shell/schema.h"

using namespace vantrel;

namespace {

constexpr qint64 kBoundMs = 60000;

// Counts the editor's paints: a paint seen, processEvents has returned after it and its flush.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double residentBytes() {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

void result(const std::string& key, double value) { std::printf("RESULT %s %.2f\n", key.c_str(), value); }

// One line of a definition's line repeated, with only a final CR LF; or lines of it, each with CR LF.
std::string writeDefinition(const QString& path, std::size_t size, bool oneLine) {
    static const std::string unit = "\tFilePath = Pistol.rte/a.png ";
    std::string part;
    for (std::size_t i = 0; part.size() < (1u << 20); ++i) part += oneLine ? unit : unit + "\r\n";
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    for (std::size_t left = size - 2; left > 0;) {
        const std::size_t n = std::min(left, part.size());
        out.write(part.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out.write("\r\n", 2);
    return path.toStdString();
}

class Bench {
public:
    Bench() : before_(QDir::currentPath()) {
        QDir::setCurrent(folder_.path());
        schema_ = std::make_unique<TClassMainForm_160FAB8>(platform_);
        schema_->MainForm->start();
        area_ = platform_.qtWindows().mainWindow()->widget()->findChild<QAbstractScrollArea*>(
            QString::number(kIdDefinitionMemo));
        area_->viewport()->installEventFilter(&paints_);
        area_->setFocus();
        untilPainted();
    }
    ~Bench() {
        schema_.reset();
        Runtime::setLive(false);
        QDir::setCurrent(before_);
    }
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    // Waits, with a bound, for the next paint of the editor; its time in ms since `t`.
    double untilPainted(const QElapsedTimer* t = nullptr, qint64 boundMs = kBoundMs) {
        const int seen = paints_.paints;
        QElapsedTimer bound;
        bound.start();
        while (paints_.paints == seen && bound.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return t ? static_cast<double>(t->nsecsElapsed()) / 1e6 : 0;
    }
    double load(const std::string& file) {
        QElapsedTimer t;
        t.start();
        TData v = TData::str(file);
        schema_->DefinitionMemo->doLoad(v, 0);
        return untilPainted(&t);
    }
    // Ten letters at one place of the loaded line: the first key's wait and the longest of the nine after it.
    std::pair<double, double> keysAt(const std::string& place, std::size_t lineBytes) {
        editor::EditorController& c = schema_->DefinitionMemo->controller();
        // Columns count the TAB-expanded cells: the middle is half the cells of the line's bytes, read back after the end.
        c.select({0, SIZE_MAX / 2}, {0, SIZE_MAX / 2});
        const std::size_t cells = c.caret().col;
        const std::size_t col = place == "start" ? 0 : place == "middle" ? cells / 2 : cells;
        (void)lineBytes;
        QElapsedTimer t;
        t.start();
        c.select({0, col}, {0, col});  // a column past the end is the line's end
        area_->viewport()->update();
        untilPainted(&t, 5000);
        std::vector<double> waits;
        for (char ch : std::string("Massabcdef")) {
            t.restart();
            QTest::keyClick(area_, ch);
            waits.push_back(untilPainted(&t));
        }
        QTest::keyClick(area_, Qt::Key_Z, Qt::ControlModifier);  // back to the loaded line
        untilPainted();
        return {waits.front(), *std::max_element(waits.begin() + 1, waits.end())};
    }

private:
    QTemporaryDir folder_;
    QString before_;
    platform::qt::QtPlatform platform_;
    std::unique_ptr<TClassMainForm_160FAB8> schema_;
    QAbstractScrollArea* area_ = nullptr;
    PaintCounter paints_;
};

// The floor of a load: the file's bytes read into memory and their lines counted.
double floorLoad(const std::string& file) {
    QElapsedTimer t;
    t.start();
    QFile f(QString::fromStdString(file));
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::size_t lines = 0;
    for (const char* p = bytes.constData(), *end = p + bytes.size(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p)
        ++lines;
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    std::printf("floor: %zu lines read in %.1f ms\n", lines, ms);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GlobalVarTable::resetForTests();
    Bench b;
    const std::string tag = smoke ? "1MB" : "100MB";
    const std::string big = writeDefinition(b.path("Big.ini"), smoke ? 1000 * 1000 : 100 * 1000 * 1000, false);
    const double empty = residentBytes();
    double best = 1e300, floor = 1e300;
    for (int i = 0; i < (smoke ? 1 : 3); ++i) {
        best = std::min(best, b.load(big));
        floor = std::min(floor, floorLoad(big));
    }
    result("native_load_ms." + tag, best);
    result("native_floor_load_ms." + tag, floor);
    result("native_rss_empty_bytes", empty);
    result("native_rss_after_load_bytes." + tag, residentBytes());
    std::remove(big.c_str());
    for (const auto& [longTag, size] : smoke ? std::vector<std::pair<std::string, std::size_t>>{{"1MiB", 1u << 20}}
                                             : std::vector<std::pair<std::string, std::size_t>>{{"20MiB", 20u << 20}, {"256MiB", 256u << 20}}) {
        const std::string file = writeDefinition(b.path(QString::fromStdString("Long" + longTag + ".ini")), size, true);
        b.load(file);
        for (const char* place : {"start", "middle", "end"}) {
            const auto [first, later] = b.keysAt(place, size - 2);
            result("native_keys_first_ms." + longTag + "." + place, first);
            result("native_keys_later_ms." + longTag + "." + place, later);
        }
        std::remove(file.c_str());
    }
    return 0;
}
