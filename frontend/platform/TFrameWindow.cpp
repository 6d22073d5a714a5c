/*
 * Wraps a dialog in a top-level window that takes its size from the dialog. The constructor nests
 * border and client in layouts and sets the requested position, which is corrected when the window
 * is shown. Closing from the client or the caller goes through the widget's closeEvent, which
 * leaves the event loop with code 0.
 */
#include "TFrameWindow.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QVBoxLayout>
#include <QWidget>

#include "TDialog.hpp"
#include "TScreen.hpp"

namespace {
class TFrameWidget : public QWidget {
protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        KeepOnScreen(this);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // An accepted close hides the widget without deleting it; the destructor does that.
        event->accept();
        QCoreApplication::exit(0);
    }
};
}  // namespace

struct TFrameWindow::Impl {
    std::unique_ptr<TDialog> Client;
    TFrameWidget* Widget = nullptr;
};

TFrameWindow::TFrameWindow(std::string_view title, std::unique_ptr<TDialog> client, int x, int y)
    : I(std::make_unique<Impl>())
{
    I->Client = std::move(client);
    I->Widget = new TFrameWidget;
    I->Widget->setWindowTitle(
        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    auto* layout = new QVBoxLayout(I->Widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // Holds the window at the layout's size hint, so the user cannot resize it and it follows the
    // client's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* border = new QFrame(I->Widget);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    border->setLineWidth(1);
    auto* inner = new QVBoxLayout(border);
    inner->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(border);
    I->Client->SetOnClosed([this] { Close(); });
    I->Client->Create(border);
    inner->addWidget(I->Client->Window());
    layout->activate();
    I->Widget->adjustSize();
    I->Widget->move(x, y);
}

TFrameWindow::~TFrameWindow()
{
    // The client's window is a child of the border, so deleting the widget first would destroy it
    // before its client is gone. A close reported during the reset also still finds the widget.
    I->Client.reset();
    delete I->Widget;
}

void TFrameWindow::SetIcon(int resourceId)
{
    I->Widget->setWindowIcon(QIcon(QStringLiteral(":/kolmex/icon%1.png").arg(resourceId)));
}

void TFrameWindow::Show() { I->Widget->show(); }

void TFrameWindow::Close() { I->Widget->close(); }

TDialog* TFrameWindow::GetClient() const { return I->Client.get(); }

QWidget* TFrameWindow::Window() const { return I->Widget; }
