// The main window, the edit box and the push button on Qt Widgets, message boxes and the event loop.
#include "platform/qt/qt_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMessageBox>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

#include "platform/qt/qt_editor_window.h"
#include "platform/qt/qt_look.h"

namespace vantrel::platform::qt {

namespace {

// A control's look: its rectangle in the parent's client area, its font, and its background and text colours.
void applySettings(QWidget* w, const ControlSettings& s, QPalette::ColorRole background, QPalette::ColorRole text) {
    w->setGeometry(s.rect.left, s.rect.top, s.rect.width, s.rect.height);
    w->setFont(roleFont(s.fontRole, s.font));
    QPalette p = w->palette();
    p.setColor(background, roleColor(s.colorRole, s.color));
    p.setColor(text, toQColor(s.font.color));
    w->setPalette(p);
    w->setFocusPolicy(Qt::StrongFocus);
    w->show();
}

// A push button whose caption wraps onto further lines when it is too long for one, as the Win32 program's
// multi-line buttons do; a word wider than the button is broken where it must be rather than cut off.
class CaptionButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString caption = opt.text;
        opt.text.clear();
        p.drawControl(QStyle::CE_PushButton, opt);
        const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(-1, 0, 1, 0);
        int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
        for (const QString& word : caption.split(QLatin1Char(' ')))
            if (fontMetrics().horizontalAdvance(word) > r.width()) flags |= Qt::TextWrapAnywhere;
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r, flags, caption);
    }
};

}  // namespace

class QtMainWindow::Widget : public QWidget {
public:
    explicit Widget(QtMainWindow& owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        if (owner_.onCloseRequest && !owner_.onCloseRequest()) {
            e->ignore();
            return;
        }
        e->accept();
        QCoreApplication::quit();
    }

private:
    QtMainWindow& owner_;
};

QtMainWindow::QtMainWindow(const MainWindowSettings& settings) : widget_(std::make_unique<Widget>(*this)) {
    const ControlSettings& s = settings.control;
    widget_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    widget_->setWindowTitle(fromBytes(s.text));
    if (!settings.iconResource.empty()) widget_->setWindowIcon(QIcon(QStringLiteral(":/vantrel.ico")));
    // Windows' outer size less its frame and title bar: the client area the controls were laid out in.
    widget_->setFixedSize(s.rect.width - 8, s.rect.height - 34);
    widget_->move(s.rect.left, s.rect.top);
    widget_->setFont(roleFont(s.fontRole, s.font));
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, roleColor(s.colorRole, s.color));
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

QtMainWindow::~QtMainWindow() = default;

void QtMainWindow::show() {
    widget_->show();
    widget_->activateWindow();
}

QtEditBox::QtEditBox(QtMainWindow& parent, const ControlSettings& settings) : edit_(new QLineEdit(parent.widget())) {
    edit_->setObjectName(QString::number(settings.controlId));
    edit_->setFrame(true);
    applySettings(edit_, settings, QPalette::Base, QPalette::Text);
    edit_->setText(fromBytes(settings.text));
    QObject::connect(edit_, &QLineEdit::textChanged, [this] {
        if (onChange) onChange();
    });
}

QtEditBox::~QtEditBox() { delete edit_.data(); }

std::string QtEditBox::text() const { return toBytes(edit_->text()); }

void QtEditBox::setText(const std::string& text) {
    const QString t = fromBytes(text);
    // Qt reports no change for the same text; the element counts on one report for every write.
    const bool same = t == edit_->text();
    edit_->setText(t);
    if (same && onChange) onChange();
}

int QtEditBox::caretIndex() const { return edit_->cursorPosition(); }

void QtEditBox::setCaretIndex(int index) { edit_->setCursorPosition(std::clamp(index, 0, int(edit_->text().size()))); }

QtPushButton::QtPushButton(QtMainWindow& parent, const ControlSettings& settings)
    : button_(new CaptionButton(fromBytes(settings.text), parent.widget())) {
    button_->setObjectName(QString::number(settings.controlId));
    button_->setAutoDefault(false);
    button_->setDefault(false);
    applySettings(button_, settings, QPalette::Button, QPalette::ButtonText);
    QObject::connect(button_, &QPushButton::clicked, [this] {
        if (onClick) onClick();
    });
}

QtPushButton::~QtPushButton() { delete button_.data(); }

void QtWindows::infoBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, fromBytes(caption), fromBytes(text), QMessageBox::Ok);
    box.exec();
}

void QtWindows::errorBox(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, fromBytes(caption), fromBytes(text), QMessageBox::Ok,
                    main_ ? main_->widget() : nullptr);
    box.exec();
}

std::unique_ptr<MainWindow> QtWindows::createMainWindow(const MainWindowSettings& settings) {
    auto w = std::make_unique<QtMainWindow>(settings);
    main_ = w.get();
    return w;
}

std::unique_ptr<EditBox> QtWindows::createEditBox(MainWindow& parent, const ControlSettings& settings) {
    return std::make_unique<QtEditBox>(static_cast<QtMainWindow&>(parent), settings);
}

std::unique_ptr<PushButton> QtWindows::createPushButton(MainWindow& parent, const ControlSettings& settings) {
    return std::make_unique<QtPushButton>(static_cast<QtMainWindow&>(parent), settings);
}

std::unique_ptr<EditorWindow> QtWindows::createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                            EditorWindowClient& client) {
    return createQtEditorWindow(static_cast<QtMainWindow&>(parent).widget(), settings, client);
}

void QtWindows::runMessageLoop() { QApplication::exec(); }

}  // namespace vantrel::platform::qt
