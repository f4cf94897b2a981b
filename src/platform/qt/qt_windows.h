// The main window and its controls on Qt Widgets, message boxes and the event loop.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vantrel::platform::qt {

// The top-level window: a fixed client area, a minimize button and no maximize; a close request asks
// onCloseRequest first, and a close that goes ahead ends the event loop.
class QtMainWindow : public MainWindow {
public:
    explicit QtMainWindow(const MainWindowSettings& settings);
    ~QtMainWindow() override;

    void* nativeHandle() const override { return widget_.get(); }
    QWidget* widget() const { return widget_.get(); }
    int clientWidth() const override { return widget_->width(); }
    int clientHeight() const override { return widget_->height(); }
    void showTaskbarEntry() override {}  // a top-level window without a parent has one
    void show() override;
    // Qt moves the focus with Tab and Shift+Tab through the children in the order they were made.
    void enableTabNavigation() override {}

private:
    class Widget;
    std::unique_ptr<QWidget> widget_;
};

// A single-line edit box: every change of its text, the same text written again included, reports onChange.
class QtEditBox : public EditBox {
public:
    QtEditBox(QtMainWindow& parent, const ControlSettings& settings);
    ~QtEditBox() override;
    std::string text() const override;
    void setText(const std::string& text) override;
    int caretIndex() const override;
    void setCaretIndex(int index) override;
    QLineEdit* widget() const { return edit_; }

private:
    QPointer<QLineEdit> edit_;  // a child of the main window's widget, which may go first
};

// A push button that is never the default button: Space presses it, Enter does not.
class QtPushButton : public PushButton {
public:
    QtPushButton(QtMainWindow& parent, const ControlSettings& settings);
    ~QtPushButton() override;
    QPushButton* widget() const { return button_; }

private:
    QPointer<QPushButton> button_;  // likewise
};

class QtWindows : public Windows {
public:
    void initCommonControls() override {}
    // Layout is in the seam's pixels at 96 dots per inch; Qt scales them to the screen.
    int logPixelsY() override { return 96; }
    void infoBox(const std::string& caption, const std::string& text) override;
    void errorBox(const std::string& caption, const std::string& text) override;

    std::unique_ptr<MainWindow> createMainWindow(const MainWindowSettings& settings) override;
    std::unique_ptr<EditBox> createEditBox(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<PushButton> createPushButton(MainWindow& parent, const ControlSettings& settings) override;
    std::unique_ptr<EditorWindow> createEditorWindow(MainWindow& parent, const ControlSettings& settings,
                                                     EditorWindowClient& client) override;
    void runMessageLoop() override;

    QtMainWindow* mainWindow() const { return main_; }

private:
    QtMainWindow* main_ = nullptr;
};

// Text across the seam on Qt is UTF-8, the encoding of Linux's names.
inline QString fromBytes(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string toBytes(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace vantrel::platform::qt
