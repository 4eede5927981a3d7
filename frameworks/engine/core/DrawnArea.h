#pragma once
// The area a drawer fills each frame, charged to the load that made it
// (core/LoadBudget.h, drawn area) before any of it is drawn. A small file can
// size what is drawn: thousands of particles each larger than the screen, a
// model whose every face spans the window, tile images far larger than their
// cells. What a frame fills is the work a software renderer pays for, every
// frame, so each drawer whose sizes come from content asks here, once, as it
// is made: map layers (tilemaps/TMXCommon.h), particle systems, 3D models.
// A piece is clipped to the screen, so none is charged more than the screen.
namespace ge {

// The screen the drawers fill, in pixels: the Director's window, or
// 1920 x 1080 while there is none.
double screenPixels();

// Charges `pieces` pieces of `pixelsEach` square pixels each, each at most
// the screen. False past the load's limit (with the budget's one line for
// the load); true outside a load. A count or size that is NaN or not above
// zero asks for nothing; an infinite one for all the budget.
bool drawnAreaFits(double pieces, double pixelsEach);

}  // namespace ge
