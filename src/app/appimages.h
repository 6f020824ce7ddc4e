#pragma once

namespace vesk {

// Makes the logo and the step pictures (compiled into this static library) available to the forms.
void LoadAppImages();

}  // namespace vesk
