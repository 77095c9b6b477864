// The arithmetic of the rotation writer as pure functions.
#pragma once

namespace rotate_plan {

// A page's /Rotate after turning it by `angle`: the sum, less 360 once when it is above 360 (so
// exactly 360 stays 360). A rotation that is no multiple of 90 counts as the turn viewers show
// (the page geometry rule), so the result is always a multiple of 90.
int rotation_after(int rotation, int angle);

// Whether an orientation job turns a page: `landscape` true brings every page to landscape (a page
// that shows taller than wide is turned), false to portrait (wider than tall is turned). w and h are
// the page's visible box unrotated; the rotation is normalised before the sides are swapped. A
// square page is never turned.
bool turns_page(bool landscape, double w, double h, int rotation);

} // namespace rotate_plan
