/*
 * Turns a dialog template into Qt widgets and routes button presses and keys to the handlers of
 * the derived dialog. Execute and Create both make a TDialogWindow, store it, call Render and then
 * SetupWindow, so the controls exist when the derived class sets them up. Render names a control
 * after its id; Control finds it by that name, and clicks and shortcuts reach Command with the id.
 * The window can be absent or destroyed by its Qt parent while the TDialog lives on, so Control,
 * CloseWindow and SetKey check for it first.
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
#include <QShortcut>
#include <algorithm>
#include <string>

#include "TDialogUnits.hpp"
#include "TScreen.hpp"

namespace {

// The window flags of a popup dialog with this template style: only the
// decorations the template asks for, so no minimise or maximise button.
Qt::WindowFlags PopupFlags(std::uint32_t style)
{
    // CustomizeWindowHint drops Qt's default decorations, so only the hints added below appear.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // Compared with the whole mask: a style holding only some of its bits gets no title.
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

    // QDialog comes here for Esc and for the close button; done(IDCANCEL) then ends exec without
    // running a command handler.
    void reject() override
    {
        // Esc must not hide the client of a frame.
        if (!Child) done(IDCANCEL);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // Comes after the base handler, which may position the window itself.
        if (!Child) KeepOnScreen(this);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (Child && (enter || event->key() == Qt::Key_Escape)) {
            // Enter presses the focused button; elsewhere it does nothing.
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            // Keypad Enter carries KeypadModifier, which is masked out so that it counts as plain
            // Enter; Ctrl+Enter presses nothing.
            if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                button != nullptr && button->parentWidget() == this)
                button->click();
            // Accepted even when no button was pressed, so the key reaches neither QDialog's
            // default handling nor the frame around the client.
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
    // Qt tries the families in order, so the later ones serve only where the template's font is
    // not installed.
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
    // The average width of the 52 letters, rounded to nearest in integers: a total of 390 pixels
    // gives 390 / 26 = 15, then (15 + 1) / 2 = 8 for a true average of 7.5.
    return TDialogUnits((width / 26 + 1) / 2, metrics.height());
}

// The controls of a template in reading order: rows from top to bottom,
// a row being the controls that overlap the height of its topmost one, each
// row from left to right.
std::vector<const TControlTemplate*> ReadingOrder(std::span<const TControlTemplate> controls)
{
    std::vector<const TControlTemplate*> order;
    for (const TControlTemplate& c : controls) order.push_back(&c);
    // Stable, so controls with the same Y keep their template order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->Y < b->Y; });
    std::vector<const TControlTemplate*> sorted;
    std::size_t row = 0;
    while (row < order.size()) {
        // Only the first control sets the height of the row. With A at Y 0 and height 10, B at Y 8
        // and C at Y 12, A and B form a row; C starts the next one even if it overlaps B.
        const int bottom = order[row]->Y + order[row]->Cy;
        // Starting past the first control makes the outer loop advance even when that control has
        // no height.
        std::size_t end = row + 1;
        while (end < order.size() && order[end]->Y < bottom) ++end;
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(row),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const auto* a, const auto* b) { return a->X < b->X; });
        sorted.insert(sorted.end(), order.begin() + static_cast<std::ptrdiff_t>(row),
                      order.begin() + static_cast<std::ptrdiff_t>(end));
        row = end;
    }
    return sorted;
}

// A field keeps its own keys (Ctrl+E, the end of the line in a line edit),
// except those that the dialog gives to its buttons.
class TDialogKeys : public QObject {
public:
    std::vector<QKeySequence> Keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it tries shortcuts; a widget that
        // accepts it receives the key as ordinary input instead.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            for (const QKeySequence& own : Keys) {
                if (own == pressed) {
                    // Ignoring the event and hiding it from the field leaves the key to the
                    // QShortcut made by SetKey.
                    event->ignore();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

struct TDialog::Impl {
    // Becomes null by itself when Qt deletes the window together with its parent.
    QPointer<QDialog> Window;
    bool Child = false;
    // The event filter that Render installs on the tab stops; SetKey adds its keys.
    TDialogKeys Keys;
};

// The template is kept by reference and read again by Execute and Create, so it must outlive the
// dialog.
TDialog::TDialog(TDialog* parent, const TDialogTemplate& dialogTemplate)
    : Parent(parent), Template(dialogTemplate), I(std::make_unique<Impl>())
{
}

// The window goes first, while the event filter in Impl and the members its lambdas use still
// exist. Deleting null does nothing.
TDialog::~TDialog() { delete I->Window.data(); }

QWidget* TDialog::Window() const { return I->Window.data(); }

QWidget* TDialog::Control(int id) const
{
    if (I->Window.isNull()) return nullptr;
    return I->Window->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void TDialog::Render(QWidget* window, bool child)
{
    // The font is set before anything is measured or created: the units come from it, and the
    // child widgets inherit it.
    const QFont font = DialogFont(Template);
    window->setFont(font);
    const TDialogUnits units = UnitsOf(font);
    // Position and size are converted separately, each rounded: with a base width of 7, 50 units
    // give 350 / 4 = 87.5, so 88 pixels.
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
            edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            widget = edit;
            break;
        }
        case TControlKind::Button: {
            // A group box is a button by kind and differs only in its style; it gets no click
            // handler.
            if ((c.Style & bs::TypeMask) == bs::GroupBox) {
                widget = new QGroupBox(text, window);
                break;
            }
            auto* button = new QPushButton(text, window);
            // Push buttons in a QDialog are auto-default, which lets the focused one act as the
            // default button; a child dialog handles Enter itself in keyPressEvent.
            if (child) button->setAutoDefault(false);
            button->setDefault((c.Style & bs::TypeMask) == bs::DefPushButton);
            button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            const int id = c.Id;
            // The window is the connection's context, so the connection ends with it. The id is
            // copied because the lambda outlives this loop.
            QObject::connect(button, &QPushButton::clicked, window, [this, id] { Command(id); });
            widget = button;
            break;
        }
        }
        // Control and the tab order loop below look widgets up by this name.
        if (c.Id != -1) widget->setObjectName(QString::number(c.Id));
        widget->setGeometry(rect(c.X, c.Y, c.Cx, c.Cy));
    }
    // Tab and Shift+Tab follow the reading order.
    QWidget* previous = nullptr;
    for (const TControlTemplate* c : ReadingOrder(Template.Controls)) {
        if (c->Id == kNoControlId) continue;
        QWidget* widget =
            window->findChild<QWidget*>(QString::number(c->Id), Qt::FindDirectChildrenOnly);
        // StrongFocus includes TabFocus, ClickFocus does not, so controls without the tab stop
        // style drop out here.
        if (widget == nullptr || (widget->focusPolicy() & Qt::TabFocus) == 0) continue;
        widget->installEventFilter(&I->Keys);
        // Links neighbours pairwise: for A, B, C the calls are (A, B) and (B, C).
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    // Group boxes are drawn behind the controls they frame.
    for (QGroupBox* box : window->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->lower();
    window->setFixedSize(units.ToPixelsX(Template.Cx), units.ToPixelsY(Template.Cy));
    if (!child) {
        window->setWindowTitle(QString::fromUtf8(Template.Caption));
        QPoint origin;
        // The template's position counts from the top left of the parent's client area, or from
        // the screen's origin without a parent window.
        if (Parent != nullptr && Parent->Window() != nullptr)
            origin = Parent->Window()->mapToGlobal(QPoint(0, 0));
        window->move(origin + QPoint(units.ToPixelsX(Template.X), units.ToPixelsY(Template.Y)));
    }
}

int TDialog::Execute()
{
    QWidget* parentWidget = Parent != nullptr ? Parent->Window() : nullptr;
    auto* window = new TDialogWindow(parentWidget, false, Template.Style);
    // Stored before SetupWindow, which reaches the controls through Control and SetKey.
    I->Window = window;
    I->Child = false;
    Render(window, false);
    SetupWindow();
    const int result = window->exec();
    // Deleted through the QPointer, not the local pointer: if the parent took the window down
    // during the loop, this is null and nothing is deleted twice.
    delete I->Window.data();
    return result;
}

// Returns at once, unlike Execute; the window stays until its Qt parent or this dialog's
// destructor deletes it.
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
    // Hidden, not deleted: the call may come from the click of one of its own buttons. The result
    // is not passed on to OnClosed.
    I->Window->hide();
    if (OnClosed) OnClosed();
}

void TDialog::SetKey(int id, std::string_view key)
{
    if (I->Window.isNull()) return;
    const QKeySequence sequence(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    // Owned by the window, so each new window needs its keys set again, for example in
    // SetupWindow.
    auto* shortcut = new QShortcut(sequence, I->Window.data());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, I->Window.data(),
                     [this, id] { Command(id); });
    // Makes the event filter keep a focused field from claiming this key.
    I->Keys.Keys.push_back(sequence);
    if (QWidget* control = Control(id))
        control->setToolTip(QStringLiteral("Raccourci : ") +
                            sequence.toString(QKeySequence::NativeText));
}

void TDialog::Command(int id)
{
    // The first entry for an id wins; an id without an entry is ignored.
    for (const auto& [commandId, handler] : Commands) {
        if (commandId == id) {
            handler();
            return;
        }
    }
}
