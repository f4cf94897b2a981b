// The editor's window on Qt: keys, wheel and scroll bars through Qt's own events, the completion pop-up, and
// pictures of the window where colour matters (the blue Base.rte words on the editor's own white, whatever the
// desktop's theme), at the screen's scale factor the run was started with.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>

#include "qt/qt_window.h"
#include "shell/control_ids.h"

using namespace vantrel;
using vantrel::qttest::QtWindowTest;

namespace {

class QtEditor : public ::testing::Test, public QtWindowTest {
protected:
    void TearDown() override { EXPECT_EQ(modals.failure, "") << "no modal may be left unanswered"; }
    QAbstractScrollArea* editor() { return control<QAbstractScrollArea>(kIdDefinitionMemo); }
    void load(const std::string& bytes) {
        write("Item.rte/Item.ini", bytes);
        modals.then(qttest::typeFileName(path("Item.rte/Item.ini")));
        click(kIdLoadButton);
        for (int i = 0; i < 2000 && !modals.done(); ++i) QTest::qWait(5);
        ASSERT_EQ(modals.failure, "");
    }
    void wheel(int delta) {
        QWidget* v = editor()->viewport();
        QWheelEvent e(QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &e);
    }
};

TEST_F(QtEditor, KeysTypeEditAndUndoAsOnWindows) {
    editor()->setFocus();
    QTest::keyClicks(editor(), "ab");
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), "c");
    EXPECT_EQ(editorText(), "ab\r\nc\r\n");
    QTest::keyClick(editor(), Qt::Key_Home);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_EQ(editorText(), "abc\r\n");
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editorText(), "ab\r\nc\r\n");
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ab\r\nc");
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EQ(editorText(), "\r\n");
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editorText(), "ab\r\nc\r\n");
    // A typed letter is its byte of the 8-bit code page, one cell as the editor draws it.
    for (const char* typed : {"\xc3\xa9", "\xe2\x82\xac"}) {  // é, then €
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(editor(), &key);
    }
    EXPECT_EQ(editorText(), "ab\r\nc\xe9?\r\n");
}

TEST_F(QtEditor, CompletionPopUpOffersTheTextsWordsAndAClickTakesOne) {
    editor()->setFocus();
    QTest::keyClicks(editor(), "Launcher Lantern ");
    QTest::keyClicks(editor(), "La");
    auto* popup = main()->findChild<QListWidget*>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(editor()->hasFocus()) << "the pop-up never takes the focus";
    const QRect second = popup->visualItemRect(popup->item(1));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(editorText(), "Launcher Lantern " + popup->item(1)->text().toStdString() + "\r\n");
}

TEST_F(QtEditor, WheelStepsAddUpAndTheBarsScrollTheText) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    load(text);
    QScrollBar* bar = editor()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // A touchpad's small steps: fifteen of them make one notch, three lines; a step alone is less than a line.
    for (int i = 0; i < 15; ++i) wheel(-8);
    EXPECT_EQ(bar->value(), 3);
    wheel(8);
    EXPECT_EQ(bar->value(), 3);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 4);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(bar->value(), 20);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(bar->value(), 0);
}

// The blue of a word that begins with Base.rte (0, 0, 255), a glyph's ink (dark) and the editor's white, told apart loosely:
// the glyphs are smoothed at their edges.
bool blue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }
bool dark(QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }

TEST(QtPictures, TheBaseRteWordsAreBlueOnWhiteWhateverTheTheme) {
    // A dark desktop theme: the editor keeps its own colours.
    const QPalette before = QApplication::palette();
    QPalette darkTheme = before;
    darkTheme.setColor(QPalette::Base, QColor(30, 30, 30));
    darkTheme.setColor(QPalette::Text, QColor(230, 230, 230));
    darkTheme.setColor(QPalette::Window, QColor(40, 40, 40));
    QApplication::setPalette(darkTheme);
    {
        QtWindowTest w;
        auto* editor = w.control<QAbstractScrollArea>(kIdDefinitionMemo);
        w.write("Item.rte/Item.ini", "Base.rte/x Gun.rte\r\n");
        w.modals.then(qttest::typeFileName(w.path("Item.rte/Item.ini")));
        w.click(kIdLoadButton);
        for (int i = 0; i < 2000 && !w.modals.done(); ++i) QTest::qWait(5);
        const QPixmap shot = editor->viewport()->grab();
        const qreal scale = shot.devicePixelRatio();
        EXPECT_EQ(scale, qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0);
        const QImage img = shot.toImage();
        if (qEnvironmentVariableIsSet("VANTREL_SHOT")) img.save(qEnvironmentVariable("VANTREL_SHOT"));
        EXPECT_EQ(img.width(), qRound(editor->viewport()->width() * scale)) << "drawn at the screen's pixels, crisp";
        // The cells on the first row: ten for the word Base.rte/x, a blank, then seven for Gun.rte.
        const QFontMetrics m(editor->font());
        const int cw = m.horizontalAdvance(QLatin1Char('x')), ch = m.height(), left = 3;
        int blueIn = 0, blueOut = 0, darkAfter = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                const double lx = x / scale, ly = y / scale;
                const bool inWords = ly < ch && lx >= left && lx < left + 10 * cw;
                const bool inRest = ly < ch && lx >= left + 11 * cw && lx < left + 18 * cw;
                if (blue(c)) (inWords ? blueIn : blueOut)++;
                if (dark(c) && inRest) ++darkAfter;
            }
        EXPECT_GT(blueIn, 20 * scale * scale) << "the word that begins with Base.rte is blue";
        EXPECT_EQ(blueOut, 0) << "nothing else is";
        EXPECT_GT(darkAfter, 10 * scale * scale) << "the next word is black";
        EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2), qRgb(255, 255, 255)) << "the editor's own white";
    }
    QApplication::setPalette(before);
}

// The colours and faces by role, on a dark desktop theme: the window's face and the boxes' white as the Win32 window
// has them by default, the button face font as the desktop's sans face, the editor's as Liberation Mono.
TEST(QtPictures, TheWindowsFaceBoxesAndFontsGoByRoleWhateverTheTheme) {
    const QPalette before = QApplication::palette();
    QPalette darkTheme = before;
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        darkTheme.setColor(role, QColor(30, 30, 30));
    QApplication::setPalette(darkTheme);
    {
        QtWindowTest w;
        const QImage shot = w.main()->grab().toImage();
        const qreal scale = w.main()->devicePixelRatioF();
        auto at = [&](int x, int y) { return QColor(shot.pixel(qRound(x * scale), qRound(y * scale))); };
        EXPECT_EQ(at(335, 30), QColor(240, 240, 240)) << "the window's face between the buttons";
        EXPECT_EQ(at(300, 75), QColor(255, 255, 255)) << "inside the upper box";
        EXPECT_EQ(w.button(kIdLoadButton)->palette().color(QPalette::Button), QColor(240, 240, 240));
        EXPECT_EQ(w.button(kIdLoadButton)->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        EXPECT_EQ(w.box(kIdTargetFolderEdit)->font().pixelSize(), 11) << "8 points at 96 dots per inch";
        EXPECT_EQ(w.control<QWidget>(kIdDefinitionMemo)->font().family().toStdString(), "Liberation Mono");
    }
    QApplication::setPalette(before);
}

}  // namespace
