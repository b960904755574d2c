#include "tests/support/widgets/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

CModalAnswerer::CModalAnswerer(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start();
}

void CModalAnswerer::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    m_seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
    if (m_hook)
        m_hook(box);
    const QMessageBox::StandardButton answer =
        m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
    QAbstractButton* button = box->button(answer);
    if (!button)
        button = box->button(QMessageBox::Ok);
    if (button)
        button->click();
    else
        box->reject();
}
