// Dialog templates rendered by the platform: every control in its place,
// converted from dialog units the way Windows does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <map>
#include <vector>

#include "DialogTemplates.hpp"
#include "platform/TDialog.hpp"
#include "platform/TDialogUnits.hpp"
#include "platform/WindowStyles.hpp"

namespace {

// The rows pin the rounding from both sides. 3*6/4 is 4.5 and gives 5, -3*6/4 is -4.5 and gives
// -5, while 77*13/8 is 125.125 and stays 125. Plain integer division would cut these towards zero.
TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero)
{
    const struct {
        int A, B, C, Result;
    } rows[] = {{310, 6, 4, 465}, {77, 13, 8, 125}, {3, 6, 4, 5}, {-1, 13, 8, -2},
                {-3, 6, 4, -5},   {0, 7, 4, 0},     {1, 7, 4, 2}};
    for (const auto& r : rows) EXPECT_EQ(TDialogUnits::MulDiv(r.A, r.B, r.C), r.Result) << r.A;
    // With a base unit of 6 by 13 pixels, a width counts in quarters and a height in eighths:
    // 48*6/4 is 72, and 18*13/8 is 29.25, rounded to 29.
    const TDialogUnits units(6, 13);
    EXPECT_EQ(units.ToPixelsX(48), 72);
    EXPECT_EQ(units.ToPixelsY(18), 29);
}

class Rendered : public ::testing::TestWithParam<TemplateId> {};

TEST_P(Rendered, EveryControlOfTheTemplateIsThereAtItsPlace)
{
    const TDialogTemplate& t = DialogTemplate(GetParam());
    TDialog dialog(nullptr, t);
    // Create comes first, because the window and its controls are looked up on the dialog
    // afterwards.
    dialog.Create(nullptr);
    QWidget* window = dialog.Window();
    ASSERT_NE(window, nullptr);
    const QFontMetrics metrics(window->font());
    EXPECT_EQ(window->font().pointSize(), 8);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The base width is the mean width of the 52 letters, rounded to the nearest pixel in
    // integers. A width of 338 gives 338/26 = 13, then (13+1)/2 = 7 for a mean of 6.5; 312 gives
    // 12, then 6.
    const TDialogUnits units((width / 26 + 1) / 2, metrics.height());
    EXPECT_EQ(window->size(), QSize(units.ToPixelsX(t.Cx), units.ToPixelsY(t.Cy)));
    for (const TControlTemplate& c : t.Controls) {
        // Controls that share this id cannot be told apart by a lookup, so they are left out.
        if (c.Id == kNoControlId) continue;
        QWidget* control = dialog.Control(c.Id);
        ASSERT_NE(control, nullptr) << c.Id;
        // Position and size are converted separately, so rounding may move the far edge: at base
        // width 6, X=1 and Cx=1 give 2+2 = 4 pixels, where converting their sum would give 3.
        EXPECT_EQ(control->geometry(), QRect(units.ToPixelsX(c.X), units.ToPixelsY(c.Y),
                                             units.ToPixelsX(c.Cx), units.ToPixelsY(c.Cy)))
            << c.Id;
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            EXPECT_EQ(edit->isReadOnly(), (c.Style & es::ReadOnly) != 0) << c.Id;
            // A read-only field is drawn on the window's colour, an editable
            // one on the colour of the text fields.
            const QPalette& palette = edit->palette();
            // Comparing two truth values checks both directions: an editable field on the window's
            // colour fails too.
            EXPECT_EQ(palette.color(QPalette::Base) == palette.color(QPalette::Window),
                      edit->isReadOnly())
                << c.Id;
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            EXPECT_EQ(box->title(), QString::fromUtf8(c.Text));
        } else {
            // What is neither a line edit nor a group box must be a push button; another class of
            // control ends the test here.
            auto* button = qobject_cast<QPushButton*>(control);
            ASSERT_NE(button, nullptr) << c.Id;
            EXPECT_EQ(button->text(), QString::fromUtf8(c.Text));
            // The button's type is a value within the masked bits, not a flag, so it is compared
            // whole after masking.
            EXPECT_EQ(button->isDefault(), (c.Style & bs::TypeMask) == bs::DefPushButton) << c.Id;
            // Outside the tab order a button takes the focus only when clicked.
            EXPECT_EQ(button->focusPolicy(),
                      (c.Style & ws::TabStop) != 0 ? Qt::StrongFocus : Qt::ClickFocus)
                << c.Id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, Rendered,
                         ::testing::Values(InitTemplate, MenuTemplate, MainTemplate, ToolTemplate));

TEST(Rendered, CaptionsAndTextsAreThoseOfTheProgram)
{
    EXPECT_STREQ(DialogTemplate(InitTemplate).Caption, "Initialialisation");
    EXPECT_STREQ(DialogTemplate(MenuTemplate).Caption, "Configurer");
    EXPECT_STREQ(DialogTemplate(ToolTemplate).Caption, "Outils");
    TDialog init(nullptr, DialogTemplate(InitTemplate));
    init.Create(nullptr);
    EXPECT_EQ(qobject_cast<QGroupBox*>(init.Control(InitControl::ParamGroup))->title(),
              QStringLiteral("Paramètre"));
}

// Tab and Shift+Tab visit every control of each dialog in reading order:
// rows from top to bottom, each from left to right.
TEST(Rendered, TabAndShiftTabVisitEveryControlInReadingOrder)
{
    const std::map<TemplateId, std::vector<int>> orders{
        {InitTemplate, {InitControl::ParamEdit, InitControl::Ok, InitControl::Fichier}},
        {MenuTemplate,
         {MenuControl::Plain, MenuControl::Latex, MenuControl::PlainXet, MenuControl::LatexXet,
          MenuControl::Babel, MenuControl::French, MenuControl::IniTex, MenuControl::Outils}},
        {MainTemplate,
         {MainControl::Ok, MainControl::DocumentEdit, MainControl::Quitter, MainControl::FormatEdit,
          MainControl::LanguageEdit, MainControl::VoirLog, MainControl::Fichier,
          MainControl::Editer, MainControl::Composer, MainControl::VoirImp,
          MainControl::Configurer}},
        {ToolTemplate,
         {ToolControl::Tavrelin, ToolControl::Pelkar, ToolControl::Dvicopy, ToolControl::Dvitype,
          ToolControl::Makeindex, ToolControl::Bibtex, ToolControl::NettoyagePartiel,
          ToolControl::NettoyageComplet}},
    };
    for (const auto& [id, order] : orders) {
        TDialog dialog(nullptr, DialogTemplate(id));
        dialog.Create(nullptr);
        QWidget* window = dialog.Window();
        // Qt gives the keyboard focus to a widget of the active window, so focusWidget() means
        // nothing before activation.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << id;
        // Starting on the last control makes the first Tab wrap round to the first one.
        dialog.Control(order.back())->setFocus();
        for (const int expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), dialog.Control(expected))
                << id << " " << expected;
        }
        // The forward walk ended on the last control, so the way back starts at the one before it.
        // For InitTemplate it expects Ok, then ParamEdit.
        for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), dialog.Control(*it)) << id << " " << *it;
        }
    }
}

}  // namespace
