/*
 * Keeps a top-level window with a heading above a single-selection list and reports the row the
 * user picks. Enter, caught in the list's key handler, and a double-click, taken from the list's
 * signal, both end in the one callback stored in Impl. That callback is looked up at the moment of
 * the pick, so it may be set or replaced at any time. The two ways of showing the window differ in
 * whether it takes the focus.
 */
#include "TListWindow.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "ByteText.hpp"
#include "TScreen.hpp"

namespace {

// Enter activates the current row; so does a double-click, and nothing else
// (a desktop set to open on a single click does not change that).
class TRowList : public QListWidget {
public:
    std::function<void(int)> Activated;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // An empty list has current row -1, so Enter then calls nothing, yet it is still
            // accepted and goes no further.
            if (currentRow() >= 0 && Activated) Activated(currentRow());
            event->accept();
            return;
        }
        // Keys the list ignores pass on to its parent, whose handler looks for Esc.
        QListWidget::keyPressEvent(event);
    }
};

class TListWidget : public QWidget {
public:
    TListWidget() : QWidget(nullptr, Qt::Window) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Esc closes the window, as it closes a dialog.
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        KeepOnScreen(this);
    }
};

}  // namespace

struct TListWindow::Impl {
    TListWidget* Widget = nullptr;
    QLabel* Heading = nullptr;
    TRowList* Rows = nullptr;
    std::function<void(int)> Activated;
};

TListWindow::TListWindow() : I(std::make_unique<Impl>())
{
    I->Widget = new TListWidget;
    auto* layout = new QVBoxLayout(I->Widget);
    I->Heading = new QLabel(I->Widget);
    I->Heading->setTextFormat(Qt::PlainText);
    I->Rows = new TRowList;
    I->Rows->setParent(I->Widget);
    I->Rows->setSelectionMode(QAbstractItemView::SingleSelection);
    I->Rows->Activated = [this](int row) {
        if (I->Activated) I->Activated(row);
    };
    QObject::connect(I->Rows, &QListWidget::itemDoubleClicked, I->Widget,
                     [this](QListWidgetItem* item) {
                         if (I->Activated) I->Activated(I->Rows->row(item));
                     });
    layout->addWidget(I->Heading);
    layout->addWidget(I->Rows);
    I->Widget->resize(640, 240);
    // The window is shown beside the one the user works in, never over its focus.
    I->Widget->setAttribute(Qt::WA_ShowWithoutActivating);
}

// The label, the list and the layout are children of the widget and go with it; the widget itself
// has no parent that would delete it.
TListWindow::~TListWindow() { delete I->Widget; }

void TListWindow::SetTitle(std::string_view title) { I->Widget->setWindowTitle(BytesToQt(title)); }

void TListWindow::SetHeading(std::string_view heading) { I->Heading->setText(BytesToQt(heading)); }

void TListWindow::SetLines(const std::vector<std::string>& lines)
{
    I->Rows->clear();
    for (const std::string& line : lines) I->Rows->addItem(BytesToQt(line));
    // Clearing left no current row; with one set, Enter works without an arrow key first.
    if (!lines.empty()) I->Rows->setCurrentRow(0);
}

void TListWindow::SetOnActivated(std::function<void(int)> activated)
{
    I->Activated = std::move(activated);
}

void TListWindow::ShowWithoutFocus()
{
    // A window already shown, even a minimized one, is left as it is.
    if (I->Widget->isVisible()) return;
    // Null when no window of this application is active, and then no focus is given back. The
    // QPointer also turns null if that window is deleted while this one is being shown.
    const QPointer<QWidget> active = QApplication::activeWindow();
    I->Widget->show();
    // Some platforms activate every window they show: give the focus back.
    if (active && active != I->Widget && QApplication::activeWindow() != active.data())
        active->activateWindow();
}

void TListWindow::ShowAndActivate()
{
    I->Widget->show();
    I->Widget->raise();
    I->Widget->activateWindow();
    I->Rows->setFocus();
}

bool TListWindow::IsVisible() const { return I->Widget->isVisible(); }

QWidget* TListWindow::Window() const { return I->Widget; }

QWidget* TListWindow::List() const { return I->Rows; }
