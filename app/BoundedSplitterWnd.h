#pragma once

#include <QWidget>

#include <array>

// A static two-by-two splitter. The first row and column keep their ideal
// size, the last take whatever remains, and no bar can be dragged so far that
// a pane beside it falls below its minimum.
class CBoundedSplitterWnd : public QWidget
{
    Q_OBJECT

public:
    explicit CBoundedSplitterWnd(QWidget* parent = nullptr);

    // Takes ownership of the widget and shows it at (row, column). `control`,
    // one of its children, is what takes the focus when F6 activates the
    // pane; without one, its first control that Tab reaches.
    void SetPane(int row, int column, QWidget* pane, QWidget* control = nullptr);
    QWidget* GetPane(int row, int column) const { return m_panes[Slot(row, column)]; }

    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    int RowHeight(int row) const { return m_rows[row].current; }
    int ColumnWidth(int column) const { return m_columns[column].current; }
    int IdealRowHeight(int row) const { return m_rows[row].ideal; }
    int IdealColumnWidth(int column) const { return m_columns[column].ideal; }
    int BarThickness() const { return m_bar; }
    int Border() const { return m_border; }

    // Lays the panes out again now (the ideal sizes are kept).
    void RecalcLayout();

    // F6 and Shift+F6: the pane after or before the one holding the focus.
    void ActivateNextPane(bool forward);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct SRowCol
    {
        int ideal = 0;
        int minimum = 0;
        int current = -1; // negative until the first layout
    };
    enum EHit
    {
        HitNone = 0,
        HitRow = 1,
        HitColumn = 2,
        HitBoth = 3
    };

    static int Slot(int row, int column) { return row * 2 + column; }
    static void BoundFirst(std::array<SRowCol, 2>& info);
    static void LayoutLine(std::array<SRowCol, 2>& info, int space, int bar);
    int HitTest(const QPoint& point) const;
    void UpdateCursor(int hit);

    std::array<QWidget*, 4> m_panes{};
    std::array<QWidget*, 4> m_controls{};
    std::array<SRowCol, 2> m_rows;
    std::array<SRowCol, 2> m_columns;
    int m_bar = 6;
    int m_border = 0;
    int m_tracking = HitNone;
    QPoint m_trackOffset;
};
