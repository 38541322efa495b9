#pragma once
// The capture group's Live box lists the sizes the camera delivers: after a
// binning choice its entries are the resolutions divided by the factor.

class CCameraBaseDlg;

// Rewrites the Live box of the capture group `preview` for the camera's binning
// (camera-SDK cameras; others are left alone).
void ShowLiveSizesAfterBinning(CCameraBaseDlg* preview);
