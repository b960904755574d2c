#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal message boxes that code under test opens: polls for the
// active modal widget and, when it is a message box, records its title, text
// and icon, then presses the queued answer (OK when the queue is empty).
class CModalAnswerer : public QObject
{
public:
    struct SSeen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    explicit CModalAnswerer(QObject* parent = nullptr);

    void Queue(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    // Called with each box before it is answered (may press nothing itself).
    void OnEachBox(std::function<void(QMessageBox*)> hook) { m_hook = std::move(hook); }
    const QList<SSeen>& Seen() const { return m_seen; }
    void Clear() { m_seen.clear(); }

private:
    void Poll();

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    QList<SSeen> m_seen;
    std::function<void(QMessageBox*)> m_hook;
};
