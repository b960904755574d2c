#include "app/OptionBar.h"

#include "widgets/DialogUnits.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>

namespace {

struct SItem
{
    const char* text; // English, translated when shown
    const char* key;  // the option's name in an option set
    int x, y;
};

// Positions in dialog units within the bar, as the template gives them.
constexpr SItem kOptionItems[COptionBar::OptionCount] = {
    {QT_TRANSLATE_NOOP("COptionBar", "Name"), "name", 20, 14},
    {QT_TRANSLATE_NOOP("COptionBar", "Extension"), "extension", 20, 26},
    {QT_TRANSLATE_NOOP("COptionBar", "Size"), "size", 20, 38},
    {QT_TRANSLATE_NOOP("COptionBar", "Created"), "created", 100, 14},
    {QT_TRANSLATE_NOOP("COptionBar", "Modified"), "modified", 100, 26},
    {QT_TRANSLATE_NOOP("COptionBar", "Content"), "content", 100, 38},
};
constexpr int kGroupX = 6, kGroupY = 2, kGroupW = 180, kGroupH = 50;
constexpr int kCheckW = 60, kCheckH = 10;
constexpr int kStartX = 195, kStartY = 6, kStartSide = 46;
constexpr int kBarW = 300, kBarH = 58;

} // namespace

int& COptionBar::Flag(kin::COptionSet& options, int option)
{
    return *options.FlagNamed(kOptionItems[option].key);
}

COptionBar::COptionBar(QWidget* parent) : QWidget(parent)
{
    m_group = new QGroupBox(tr("Options"), this);
    for (int i = 0; i < OptionCount; ++i) {
        auto* box = new QCheckBox(tr(kOptionItems[i].text), m_group);
        box->setFocusPolicy(Qt::StrongFocus);
        m_options[static_cast<std::size_t>(i)] = box;
    }
    m_start = new QPushButton(tr("Start"), this);
    QFont bold = m_start->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_start->setFont(bold);
    m_start->setFocusPolicy(Qt::StrongFocus);
    m_start->setAutoDefault(false);

    // Tab order of the template: the six options, then Start.
    for (int i = 1; i < OptionCount; ++i)
        setTabOrder(Option(i - 1), Option(i));
    setTabOrder(Option(OptionCount - 1), m_start);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Layout();
}

QRect COptionBar::DialogRect(int x, int y, int width, int height) const
{
    return CDialogUnits(QFontMetrics(font())).Rect(x, y, width, height);
}

void COptionBar::Layout()
{
    const QRect group = DialogRect(kGroupX, kGroupY, kGroupW, kGroupH);
    m_group->setGeometry(group);
    for (int i = 0; i < OptionCount; ++i) {
        const QRect box = DialogRect(kOptionItems[i].x, kOptionItems[i].y, kCheckW, kCheckH);
        Option(i)->setGeometry(box.translated(-group.topLeft()));
    }
    m_start->setGeometry(DialogRect(kStartX, kStartY, kStartSide, kStartSide));
    updateGeometry();
}

QSize COptionBar::sizeHint() const
{
    return DialogRect(0, 0, kBarW, kBarH).size();
}

void COptionBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Layout();
}
