/*
 * Runs the result browser, where three steps build on each other: loading fills entries, sorting
 * derives order from them, and filling the list makes one row per element of order. A selected row
 * number therefore leads to its result through order and then entries. Changing the source repeats
 * all three steps, while changing a sort key repeats only the last two. Selection changes in the
 * list update the selected number and the details below it.
 */
#include "views/driveselect.h"

#include <QEvent>
#include <QHeaderView>
#include <QShowEvent>
#include <QTextCursor>
#include <memory>

#include "results/collection.h"
#include "views/formstyle.h"
#include "views/qtext.h"

namespace vesk {

// Starts null; constructing a TVeskSelect does not set it.
TVeskSelect* VeskSelect = nullptr;

namespace {

constexpr int kColumnWidths[kColumnCount] = {214, 60, 75, 60, 75, 125};
constexpr int kModalSelect = 1;
// Differs from QDialog::Rejected, which is 0, so a caller must not test for that value. With -1
// QDialog emits finished but not rejected.
constexpr int kModalCancel = -1;

}  // namespace

TVeskSelect::TVeskSelect() {
  setupUi(this);
  SetWindowBorder(this, WindowBorder::NoBorderIcons);
  QHeaderView* header = lvData->header();
  header->setSectionsClickable(false);
  header->setSectionsMovable(false);
  for (int column = 0; column < kColumnCount; ++column) lvData->setColumnWidth(column, kColumnWidths[column]);
  memInfo->installEventFilter(this);
  // A double click anywhere in the list, also below its rows, takes the selected row.
  lvData->viewport()->installEventFilter(this);

  // The activated signal comes only from a choice by the user, so setting a combo box from code
  // does not reload or sort the list.
  connect(cbSource, &QComboBox::activated, this, &TVeskSelect::cbSourceChange);
  connect(cbSort, &QComboBox::activated, this, &TVeskSelect::cbSortChange);
  connect(cbSort2, &QComboBox::activated, this, &TVeskSelect::cbSortChange);
  connect(lvData, &QTreeWidget::itemSelectionChanged, this, &TVeskSelect::lvDataSelectItem);
  connect(btSelect, &QPushButton::clicked, this, &TVeskSelect::btSelectClick);
  connect(btCancel, &QPushButton::clicked, this, &TVeskSelect::btCancelClick);
}

TVeskSelect::~TVeskSelect() {
  ClearEntries();
}

std::unique_ptr<I_VeskCollection> TVeskSelect::OpenSelectedResult() {
  if (!ValidSelection()) return nullptr;
  // With order {2, 0, 1}, row 0 opens entries[2]. ValidSelection checks against the size of
  // entries, so order must hold one number per entry.
  return OpenEntry(entries[order[selected]]);
}

// Entries, order and selection go together, since an old row number would point into the wrong
// data. The rows on screen stay until FillList runs.
void TVeskSelect::ClearEntries() {
  entries.clear();
  entries.shrink_to_fit();
  order.clear();
  order.shrink_to_fit();
  selected = -1;
}

void TVeskSelect::LoadEntries() {
  ClearEntries();
  entries = LoadResultEntries(SourceMask(cbSource->currentIndex()));
  SortEntries();
  FillList();
}

void TVeskSelect::SortEntries() {
  SortKeys keys;
  // Slots beyond the two the user picks must hold kSortNone, not leftover values.
  keys.fill(kSortNone);
  keys[0] = SortKeyOfItem(cbSort->currentIndex());
  keys[1] = SortKeyOfItem(cbSort2->currentIndex());
  order = SortedOrder(entries, keys);
}

// Needs an up-to-date order: selection changes made here reach lvDataSelectItem, which looks the
// row up through order at once.
void TVeskSelect::FillList() {
  lvData->hide();
  lvData->clear();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(qsizetype(order.size()));
  for (uint32_t entry : order) {
    auto* row = new QTreeWidgetItem;
    const std::array<std::string, kColumnCount> texts = RowTexts(entries[entry]);
    for (int column = 0; column < kColumnCount; ++column) row->setText(column, FromCp936(texts[column]));
    rows.push_back(row);
  }
  // The list takes ownership of the rows.
  lvData->addTopLevelItems(rows);
  if (!rows.isEmpty()) lvData->setCurrentItem(rows.front());
  lvData->show();
}

void TVeskSelect::ShowEntryInfo() {
  memInfo->clear();
  if (!ValidSelection()) return;
  // The result is opened only to read its details and is closed again on return;
  // OpenSelectedResult opens it anew.
  std::unique_ptr<I_VeskCollection> result = OpenEntry(entries[order[selected]]);
  if (!result) return;
  QStringList lines;
  for (const std::string& line : EntryInfoLines(result.get())) lines.push_back(FromCp936(line));
  memInfo->setPlainText(lines.join('\n'));
  memInfo->moveCursor(QTextCursor::Start);
  memInfo->ensureCursorVisible();
}

void TVeskSelect::cbSourceChange() {
  LoadEntries();
}

void TVeskSelect::cbSortChange() {
  SortEntries();
  FillList();
}

void TVeskSelect::lvDataSelectItem() {
  const QList<QTreeWidgetItem*> chosen = lvData->selectedItems();
  selected = chosen.isEmpty() ? -1 : lvData->indexOfTopLevelItem(chosen.front());
  ShowEntryInfo();
}

// Without a valid selection the dialog stays open. The select button takes this path too.
void TVeskSelect::lvDataDblClick() {
  if (ValidSelection()) done(kModalSelect);
}

void TVeskSelect::btSelectClick() {
  lvDataDblClick();
}

void TVeskSelect::btCancelClick() {
  // Cleared before closing, so that OpenSelectedResult answers null after a cancel.
  selected = -1;
  done(kModalCancel);
}

void TVeskSelect::reject() {
  btCancelClick();
}

void TVeskSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window brought back by the window manager keeps its list; a showing by the program reloads.
  if (!event->spontaneous()) LoadEntries();
}

void TVeskSelect::memInfoEnter() {
  lvData->setFocus();
}

bool TVeskSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memInfo && event->type() == QEvent::FocusIn) memInfoEnter();
  if (watched == lvData->viewport() && event->type() == QEvent::MouseButtonDblClick) lvDataDblClick();
  // Both events are only observed here and still go on to the base class.
  return QDialog::eventFilter(watched, event);
}

}  // namespace vesk
