#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "report/resultentries.h"
#include "ui_driveselect.h"

namespace vesk {

class I_VeskCollection;

// The result browser: every stored result of one source in the working directory, one row each,
// sorted by two keys the user picks, with the user's details of the selected one below. Shown
// modally; afterwards OpenSelectedResult hands over the chosen result. Every showing reloads.
class TVeskSelect : public QDialog, public Ui::TVeskSelect {
  Q_OBJECT

 public:
  TVeskSelect();
  ~TVeskSelect() override;

  // The selected row's result, opened and selected; the caller owns it. Null without a selection
  // (also after cancel) or when it no longer opens. The selection stays, so a second call opens
  // the same result again.
  std::unique_ptr<I_VeskCollection> OpenSelectedResult();

  void ClearEntries();
  void LoadEntries();
  void SortEntries();
  void FillList();
  void ShowEntryInfo();

  void cbSourceChange();
  void cbSortChange();
  void lvDataSelectItem();
  void lvDataDblClick();
  // The details memo never keeps the focus: entering it moves the focus to the list.
  void memInfoEnter();
  void btSelectClick();
  void btCancelClick();

  const std::vector<ResultEntry>& Entries() const { return entries; }
  // Entry numbers in display order.
  const std::vector<uint32_t>& Order() const { return order; }
  int32_t Selected() const { return selected; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape and the window manager's close act as the cancel button.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ValidSelection() const { return selected >= 0 && uint32_t(selected) < entries.size(); }

  std::vector<ResultEntry> entries;
  std::vector<uint32_t> order;
  int32_t selected = -1;
};

extern TVeskSelect* VeskSelect;

}  // namespace vesk
