// The editor's window on Qt: turns Qt's events into the editor's reports and its requests into QPainter and
// widget calls. It decides nothing; the portable controller does.
#include "platform/qt/qt_editor_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>

#include "platform/qt/qt_look.h"
#include "platform/qt/qt_surface.h"

namespace vantrel::platform::qt {

namespace {

// Pixels between the left border and the first character, so that the caret never covers it.
constexpr int kTextLeft = 3;
constexpr int kCaretWidth = 2;
// A wheel notch is 120; the editor moves a line for each 40 of it, so smaller steps are added up first.
constexpr int kWheelLine = 40;

unsigned modsOf(Qt::KeyboardModifiers m) {
    unsigned out = 0;
    if (m & Qt::ShiftModifier) out |= kModShift;
    if (m & Qt::ControlModifier) out |= kModCtrl;
    if (m & Qt::AltModifier) out |= kModAlt;
    return out;
}

// The Windows virtual-key code of a Qt key, or 0 for a key the editor has no use for.
int virtualKey(int key) {
    switch (key) {
        case Qt::Key_Backspace: return vk::Back;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return vk::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return vk::Return;
        case Qt::Key_Escape: return vk::Escape;
        case Qt::Key_PageUp: return vk::Prior;
        case Qt::Key_PageDown: return vk::Next;
        case Qt::Key_End: return vk::End;
        case Qt::Key_Home: return vk::Home;
        case Qt::Key_Left: return vk::Left;
        case Qt::Key_Up: return vk::Up;
        case Qt::Key_Right: return vk::Right;
        case Qt::Key_Down: return vk::Down;
        case Qt::Key_Insert: return vk::Insert;
        case Qt::Key_Delete: return vk::Delete;
        default: break;
    }
    // Letters and digits are their upper-case ASCII codes in both.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    return 0;
}

// A floored division: cells left of or above the window are negative.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class Area;

class QtEditorWindow : public EditorWindow {
public:
    QtEditorWindow(QWidget* parent, const ControlSettings& settings, EditorWindowClient& client);
    ~QtEditorWindow() override;

    void focus() override;
    bool hasFocus() const override;
    void invalidate() override;
    int visibleColumns() const override;
    int visibleRows() const override;
    void setCaret(int col, int row, bool shown) override;
    void setScrollBars(const ScrollBarState& vertical, const ScrollBarState& horizontal) override;
    void showCompletion(const std::vector<std::string>& items, int selected, int col, int row) override;
    void hideCompletion() override;
    void requestIdle() override;
    std::array<unsigned char, 256> lowerCaseTable() const override;

private:
    friend class Area;
    void idleStep();

    EditorWindowClient& client_;
    ControlSettings settings_;
    RolePalette colors_;
    QPointer<Area> area_;
    QPointer<QListWidget> popup_;
    std::vector<std::string> popupItems_;
    std::array<QFont, 16> fonts_;
    int cellW_ = 7, cellH_ = 12, ascent_ = 10;
    int caretCol_ = 0, caretRow_ = 0;
    bool caretShown_ = false, caretOn_ = true, idleQueued_ = false, settingBars_ = false;
    int wheelRest_ = 0;
    QTimer blink_;
};

// The widget: a scroll area whose viewport the editor paints.
class Area : public QAbstractScrollArea {
public:
    Area(QWidget* parent, QtEditorWindow& owner) : QAbstractScrollArea(parent), w_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setCursor(Qt::IBeamCursor);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { barAction(true, a); });
        connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { barAction(false, a); });
    }

protected:
    // Tab is the editor's own key: it never moves the focus on from here.
    bool focusNextPrevChild(bool) override { return false; }

    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), w_.colors_(w_.settings_.color));
        p.translate(kTextLeft, 0);
        {
            PainterSurface surface(p, w_.cellW_, w_.cellH_, w_.ascent_, w_.fonts_, w_.colors_);
            w_.client_.paint(surface);
        }
        if (w_.caretShown_ && w_.caretOn_ && hasFocus())
            p.fillRect(w_.caretCol_ * w_.cellW_ - kCaretWidth, w_.caretRow_ * w_.cellH_, kCaretWidth, w_.cellH_,
                       Qt::black);
    }
    void resizeEvent(QResizeEvent*) override { w_.client_.resized(); }
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        w_.caretOn_ = true;
        w_.blink_.start();
        w_.client_.focusChanged(true);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        w_.blink_.stop();
        w_.client_.focusChanged(false);
        viewport()->update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (const int key = virtualKey(e->key())) w_.client_.keyDown(key, modsOf(e->modifiers()));
        // What the key types, as the system's character messages would bring it; control characters come as keys.
        // The editor's bytes are characters of an 8-bit code page, as it draws them: Latin-1 here, and "?" for a
        // character beyond it, as Windows' ANSI code page gives.
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
        for (const QChar c : e->text()) w_.client_.charTyped(c.unicode() < 256 ? static_cast<unsigned char>(c.unicode()) : '?');
    }
    void mousePressEvent(QMouseEvent* e) override { press(e, 1); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { press(e, 2); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        int col, row;
        cellAt(e->position().toPoint(), col, row);
        w_.client_.mouseDrag(col, row);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) w_.client_.mouseUp();
    }
    void wheelEvent(QWheelEvent* e) override {
        w_.wheelRest_ += e->angleDelta().y();
        const int lines = w_.wheelRest_ / kWheelLine;
        if (lines) {
            w_.wheelRest_ -= lines * kWheelLine;
            w_.client_.wheel(lines * kWheelLine);
        }
        e->accept();
    }
    // The scroll area's own scrolling is the editor's: nothing moves but what the editor paints.
    void scrollContentsBy(int, int) override {}

private:
    void press(QMouseEvent* e, int clicks) {
        if (e->button() != Qt::LeftButton) return;
        setFocus(Qt::MouseFocusReason);
        int col, row;
        cellAt(e->position().toPoint(), col, row);
        w_.client_.mouseDown(col, row, modsOf(e->modifiers()), clicks);
    }
    // The caret goes to the nearer edge of the cell; rows are floored.
    void cellAt(QPoint at, int& col, int& row) const {
        col = floorDiv(at.x() - kTextLeft + w_.cellW_ / 2, w_.cellW_);
        row = floorDiv(at.y(), w_.cellH_);
    }
    void barAction(bool vertical, int action) {
        if (w_.settingBars_) return;
        ScrollAction a;
        QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: a = ScrollAction::LineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: a = ScrollAction::LineDown; break;
            case QAbstractSlider::SliderPageStepSub: a = ScrollAction::PageUp; break;
            case QAbstractSlider::SliderPageStepAdd: a = ScrollAction::PageDown; break;
            case QAbstractSlider::SliderToMinimum: a = ScrollAction::Top; break;
            case QAbstractSlider::SliderToMaximum: a = ScrollAction::Bottom; break;
            case QAbstractSlider::SliderMove: a = ScrollAction::Track; break;
            default: return;
        }
        // The editor sets the bar's place itself (setScrollBars), and the slider then takes that place, not
        // its own step.
        w_.client_.scroll(vertical, a, bar->sliderPosition());
    }

    QtEditorWindow& w_;
};

QtEditorWindow::QtEditorWindow(QWidget* parent, const ControlSettings& settings, EditorWindowClient& client)
    : client_(client), settings_(settings), colors_(settings) {
    const QFont base = roleFont(settings.fontRole, settings.font);
    for (int s = 0; s < 16; ++s) {
        QFont f = base;
        if (s & kRunBold) f.setBold(true);
        if (s & kRunItalic) f.setItalic(true);
        if (s & kRunUnderline) f.setUnderline(true);
        if (s & kRunStrikeOut) f.setStrikeOut(true);
        fonts_[static_cast<std::size_t>(s)] = f;
    }
    const QFontMetrics m(base);
    cellW_ = std::max(1, m.horizontalAdvance(QLatin1Char('x')));
    cellH_ = std::max(1, m.height());
    ascent_ = m.ascent();
    blink_.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    QObject::connect(&blink_, &QTimer::timeout, [this] {
        caretOn_ = !caretOn_;
        if (area_ && caretShown_) area_->viewport()->update();
    });
    area_ = new Area(parent, *this);
    area_->setObjectName(QString::number(settings.controlId));
    area_->setFrameStyle(settings.sunken ? (QFrame::StyledPanel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
    area_->setGeometry(settings.rect.left, settings.rect.top, settings.rect.width, settings.rect.height);
    area_->setFont(base);
    area_->show();
    // The pop-up list never takes the focus: a click on an entry chooses it.
    popup_ = new QListWidget(parent);
    popup_->setFocusPolicy(Qt::NoFocus);
    popup_->setFont(base);
    popup_->hide();
    QObject::connect(popup_, &QListWidget::itemClicked, [this](QListWidgetItem* item) {
        if (popup_) client_.completionChosen(popup_->row(item));
    });
}

QtEditorWindow::~QtEditorWindow() {
    blink_.stop();
    delete popup_.data();
    delete area_.data();
}

void QtEditorWindow::focus() {
    if (area_) area_->setFocus(Qt::OtherFocusReason);
}
bool QtEditorWindow::hasFocus() const { return area_ && area_->hasFocus(); }
void QtEditorWindow::invalidate() {
    if (area_) area_->viewport()->update();
}
int QtEditorWindow::visibleColumns() const {
    return area_ ? std::max(0, area_->viewport()->width() - kTextLeft) / cellW_ : 0;
}
int QtEditorWindow::visibleRows() const { return area_ ? area_->viewport()->height() / cellH_ : 0; }

void QtEditorWindow::setCaret(int col, int row, bool shown) {
    if (col == caretCol_ && row == caretRow_ && shown == caretShown_) return;
    caretCol_ = col;
    caretRow_ = row;
    caretShown_ = shown;
    caretOn_ = true;  // a moved caret shows at once
    if (area_) area_->viewport()->update();
}

// Windows' bar has positions 0 to max with a page of `page`; Qt's slider counts the page's first position.
void QtEditorWindow::setScrollBars(const ScrollBarState& v, const ScrollBarState& h) {
    if (!area_) return;
    settingBars_ = true;
    for (auto [bar, s] : {std::pair{area_->verticalScrollBar(), v}, std::pair{area_->horizontalScrollBar(), h}}) {
        bar->setRange(0, std::max(0, s.max - std::max(1, s.page) + 1));
        bar->setPageStep(std::max(1, s.page));
        bar->setSingleStep(1);
        bar->setValue(s.pos);
        bar->setSliderPosition(s.pos);
    }
    settingBars_ = false;
}

void QtEditorWindow::showCompletion(const std::vector<std::string>& items, int selected, int col, int row) {
    if (!popup_ || !area_) return;
    if (items != popupItems_) {
        popup_->clear();
        for (const std::string& s : items) popup_->addItem(QString::fromLatin1(s.data(), qsizetype(s.size())));
        popupItems_ = items;
    }
    popup_->setCurrentRow(selected);
    std::size_t longest = 0;
    for (const std::string& s : items) longest = std::max(longest, s.size());
    const int shown = static_cast<int>(std::min<std::size_t>(items.size(), 8));
    const int rowH = popup_->sizeHintForRow(0) > 0 ? popup_->sizeHintForRow(0) : cellH_;
    const int w = static_cast<int>(std::min<std::size_t>(longest + 2, 40)) * cellW_ + 18;
    const QPoint at = area_->viewport()->mapTo(popup_->parentWidget(),
                                               QPoint(kTextLeft + col * cellW_, (row + 1) * cellH_));
    popup_->setGeometry(at.x(), at.y(), w, shown * rowH + 2 * popup_->frameWidth());
    popup_->show();
    popup_->raise();
}

void QtEditorWindow::hideCompletion() {
    if (popup_) popup_->hide();
}

// A zero timer runs once the event queue is empty: the background work never delays input.
void QtEditorWindow::requestIdle() {
    if (idleQueued_ || !area_) return;
    idleQueued_ = true;
    QTimer::singleShot(0, area_, [this] { idleStep(); });
}

void QtEditorWindow::idleStep() {
    idleQueued_ = false;
    if (client_.idle()) requestIdle();
}

std::array<unsigned char, 256> QtEditorWindow::lowerCaseTable() const {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char16_t lower = QChar(c).toLower().unicode();
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(lower < 256 ? lower : c);
    }
    return t;
}

}  // namespace

std::unique_ptr<EditorWindow> createQtEditorWindow(QWidget* parent, const ControlSettings& settings,
                                                   EditorWindowClient& client) {
    return std::make_unique<QtEditorWindow>(parent, settings, client);
}

}  // namespace vantrel::platform::qt
