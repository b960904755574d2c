#pragma once

#include "index/OptionSet.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The bar above the status bar: the six options of similarity in a group box
// "Options", two columns of three, and the square Start button in bold.
// Laid out in dialog units of the bar's font, as a dialog template is.
class COptionBar : public QWidget
{
    Q_OBJECT

public:
    // In the order of their ids 1000 to 1005.
    enum EOption
    {
        Name,
        Extension,
        Size,
        Created,
        Modified,
        Content,
        OptionCount
    };

    explicit COptionBar(QWidget* parent = nullptr);

    // The flag of an option box in an option set.
    static int& Flag(kin::COptionSet& options, int option);

    QCheckBox* Option(int option) const { return m_options[static_cast<std::size_t>(option)]; }
    QPushButton* StartButton() const { return m_start; }
    QGroupBox* Group() const { return m_group; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void Layout();
    QRect DialogRect(int x, int y, int width, int height) const;

    QGroupBox* m_group = nullptr;
    std::array<QCheckBox*, OptionCount> m_options{};
    QPushButton* m_start = nullptr;
};
