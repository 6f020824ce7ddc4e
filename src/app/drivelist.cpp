#include "app/mainform.h"

namespace vesk {

void TVeskMain::FormCreate() {
  RefreshDriveList();
}

void TVeskMain::RefreshDriveList() {
  while (cbDevice->count() > 0) cbDevice->removeItem(0);
  // The drives of the catalogue and the hardware dump into the run log join here.
  if (cbDevice->count() > 0) cbDevice->setCurrentIndex(0);
  cbDeviceChange();
  // Both are hidden only in the layout; from the first refresh on they are always shown.
  rbFull->setVisible(true);
  cbWrite->setVisible(true);
}

void TVeskMain::cbDeviceChange() {
  cbWrite->setEnabled(false);
  cbWrite->setChecked(false);
}

}  // namespace vesk
