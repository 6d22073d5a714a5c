/*
 * Turns a dialog template into Qt widgets and runs the result as a modal dialog or as the embedded
 * client of a frame. Execute and Create both make a window, store it in the Impl, let Render build
 * the controls and then call SetupWindow, so a derived class finds its controls in place. A
 * control's id becomes its Qt object name, by which Control finds it again, and a button's click
 * goes through Command to the handler table. The window is held by a QPointer because a Qt parent
 * may delete it before the TDialog goes.
 */
#include "TDialog.hpp"

#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include "TDialogUnits.hpp"

namespace {

// The window flags of a popup dialog with this template style: only the
// decorations the template asks for, so no minimise or maximise button.
Qt::WindowFlags PopupFlags(std::uint32_t style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // The caption style is two bits, so both must be set; a template with only one of them gets no
    // title bar.
    if ((style & ws::Caption) == ws::Caption) flags |= Qt::WindowTitleHint;
    if ((style & ws::SysMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

class TDialogWindow : public QDialog {
public:
    TDialogWindow(QWidget* parent, bool child, std::uint32_t style)
        : QDialog(parent, child ? Qt::Widget : PopupFlags(style)), Child(child)
    {
        // QDialog turns a window type of 0 into Qt::Dialog; a client is a child.
        if (child) setWindowFlags(Qt::Widget);
    }

    // QDialog comes here both for Esc and for a close through the system menu, so either ends a
    // modal run with IDCANCEL (2) instead of Qt's own Rejected (0).
    void reject() override
    {
        // Esc must not hide the client of a frame.
        if (!Child) done(IDCANCEL);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QDialog would click the default button on Enter; accepting the event here also keeps it
        // from passing on to the frame.
        if (Child && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                      event->key() == Qt::Key_Escape)) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    bool Child;
};

QFont DialogFont(const TDialogTemplate& t)
{
    QFont font;
    font.setFamilies({QString::fromUtf8(t.FontName), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(t.FontPoints);
    return font;
}

// The dialog base units of a font, as Windows measures them.
TDialogUnits UnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the width of a letter pair, rounding up: 390 pixels for the 52 letters give 15 per
    // pair, and (15 + 1) / 2 = 8.
    return TDialogUnits((width / 26 + 1) / 2, metrics.height());
}

}  // namespace

struct TDialog::Impl {
    QPointer<QDialog> Window;
    bool Child = false;
};

TDialog::TDialog(TDialog* parent, const TDialogTemplate& dialogTemplate)
    : Parent(parent), Template(dialogTemplate), I(std::make_unique<Impl>())
{
}

TDialog::~TDialog() { delete I->Window.data(); }

QWidget* TDialog::Window() const { return I->Window.data(); }

QWidget* TDialog::Control(int id) const
{
    if (I->Window.isNull()) return nullptr;
    // Looks at direct children only; an id that no control bears gives null, as a missing window
    // does.
    return I->Window->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void TDialog::Render(QWidget* window, bool child)
{
    const QFont font = DialogFont(Template);
    window->setFont(font);
    const TDialogUnits units = UnitsOf(font);
    auto rect = [&](int x, int y, int cx, int cy) {
        return QRect(units.ToPixelsX(x), units.ToPixelsY(y), units.ToPixelsX(cx),
                     units.ToPixelsY(cy));
    };
    for (const TControlTemplate& c : Template.Controls) {
        const QString text = QString::fromUtf8(c.Text);
        const bool tabStop = (c.Style & ws::TabStop) != 0;
        QWidget* widget = nullptr;
        switch (c.Kind) {
        case TControlKind::Static: {
            auto* label = new QLabel(text, window);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = label;
            break;
        }
        case TControlKind::Edit: {
            auto* edit = new QLineEdit(text, window);
            edit->setReadOnly((c.Style & es::ReadOnly) != 0);
            // A read-only field is drawn on the window's colour, as Windows does.
            if (edit->isReadOnly()) {
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, palette.color(QPalette::Window));
                edit->setPalette(palette);
            }
            // Without the tab-stop style the field is left out of the Tab order but can still be
            // clicked into.
            edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            widget = edit;
            break;
        }
        case TControlKind::Button: {
            // The button type is a number in the low four bits, not a set of flags: GroupBox (7)
            // also contains the bit of DefPushButton (1), so the masked value must be compared
            // whole.
            if ((c.Style & bs::TypeMask) == bs::GroupBox) {
                widget = new QGroupBox(text, window);
                break;
            }
            auto* button = new QPushButton(text, window);
            // Push buttons in a QDialog are auto-default unless told otherwise, and would take
            // over the default role when focused.
            if (child) button->setAutoDefault(false);
            button->setDefault((c.Style & bs::TypeMask) == bs::DefPushButton);
            button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            const int id = c.Id;
            // The id is copied because c ends with the loop pass; with the window as context, Qt
            // drops the connection when the window is destroyed.
            QObject::connect(button, &QPushButton::clicked, window, [this, id] { Command(id); });
            widget = button;
            break;
        }
        }
        // Controls without an id stay unnamed, so Control(-1) cannot return one of them by chance.
        if (c.Id != -1) widget->setObjectName(QString::number(c.Id));
        widget->setGeometry(rect(c.X, c.Y, c.Cx, c.Cy));
    }
    // Group boxes are drawn behind the controls they frame.
    for (QGroupBox* box : window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->lower();
    window->setFixedSize(units.ToPixelsX(Template.Cx), units.ToPixelsY(Template.Cy));
    if (!child) {
        window->setWindowTitle(QString::fromUtf8(Template.Caption));
        // Template positions count from the parent window's inner corner, or from the screen's
        // origin when there is no parent window.
        QPoint origin;
        if (Parent != nullptr && Parent->Window() != nullptr)
            origin = Parent->Window()->mapToGlobal(QPoint(0, 0));
        window->move(origin + QPoint(units.ToPixelsX(Template.X), units.ToPixelsY(Template.Y)));
    }
}

int TDialog::Execute()
{
    QWidget* parentWidget = Parent != nullptr ? Parent->Window() : nullptr;
    auto* window = new TDialogWindow(parentWidget, false, Template.Style);
    I->Window = window;
    I->Child = false;
    Render(window, false);
    SetupWindow();
    const int result = window->exec();
    // If Qt already deleted the window during the loop, the pointer is null and this does nothing.
    // Afterwards Control returns null, so field contents must be read before the run ends.
    delete I->Window.data();
    return result;
}

void TDialog::Create(QWidget* parentWidget)
{
    auto* window = new TDialogWindow(parentWidget, true, Template.Style);
    I->Window = window;
    I->Child = true;
    Render(window, true);
    SetupWindow();
    window->show();
}

void TDialog::CloseWindow(int result)
{
    if (I->Window.isNull()) return;
    if (!I->Child) {
        I->Window->done(result);
        return;
    }
    // The child window is only hidden; its controls stay reachable until the TDialog or the Qt
    // parent is destroyed.
    I->Window->hide();
    if (OnClosed) OnClosed();
}

void TDialog::Command(int id)
{
    // The first entry for an id wins, and an id without an entry is ignored.
    for (const auto& [commandId, handler] : Commands) {
        if (commandId == id) {
            handler();
            return;
        }
    }
}
