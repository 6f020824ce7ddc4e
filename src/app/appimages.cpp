#include "app/appimages.h"

#include <QtGlobal>

// Resources of a static library must be registered by name, outside any namespace.
static void RegisterImages() {
  Q_INIT_RESOURCE(images);
}

namespace vesk {

void LoadAppImages() {
  static const bool registered = (RegisterImages(), true);
  (void)registered;
}

}  // namespace vesk
