#pragma once

#include "store/MatchStore.h"

#include <QObject>

class CResultListCtrl;

// What ties the two result lists together, and how both look: the
// relationship mode (the lower list shows every match, only those of the
// focused source row, or every match with those highlighted) and the three
// view options, which always act on both lists alike.
class CRelationshipDisplay : public QObject
{
    Q_OBJECT

public:
    enum EMode
    {
        ShowAll = 1,
        ShowRelated = 2,
        SelectRelated = 3
    };

    CRelationshipDisplay(const kin::CMatchStore& store, CResultListCtrl& upper,
                         CResultListCtrl& lower, QObject* parent = nullptr);

    int Mode() const { return m_mode; }
    // Sets the mode without rebuilding a list (a run and Reset have emptied
    // both by then).
    void ResetMode();

    void OnShowAll();
    void OnShowRelated();
    void OnSelectRelated();
    // The row of the upper list that holds the focus received it, or had its
    // selection changed.
    void OnSourceRowFocused(int row);

    bool Grid() const { return m_grid != 0; }
    bool FullRow() const { return m_fullRow != 0; }
    bool ShowSelectedAlways() const { return m_showSelectedAlways != 0; }
    void OnShowGrid();
    void OnSelectFullRow();
    void OnShowSelectedAlways();

Q_SIGNALS:
    // A command ran: menu states need bringing up to date, even when it
    // changed nothing, as a checkable action flips itself when triggered.
    void changed();

private:
    void ShowRelatedTargets(int sourceRow);
    void SelectRelatedTargets(int sourceRow);
    void ClearLowerSelection();

    const kin::CMatchStore& m_store;
    CResultListCtrl& m_upper;
    CResultListCtrl& m_lower;
    int m_mode = ShowAll;
    int m_showSelectedAlways = 0;
    int m_fullRow = 0;
    int m_grid = 0;
};
