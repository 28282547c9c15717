// The picture of a longitudinal profile (Qt Gui only, no widgets): the ground line, each
// segment's crown and invert, the drops at the nodes, the node labels with their ground
// elevations and the segment labels (number, diameter, slope, length). One painter for the
// profile window and the command line's PNG (ProfilePngModule.cpp: a module pluvora-cli
// loads only for its profile command). Uses the profile's plain data only, so that the
// module needs no core library.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include "network/NetworkTree.h"

class QPainter;

namespace pluvora::render {

// Paints the profile into `area` of the painter's device: white background, the elevations
// scaled to fit vertically, the chainage horizontally. Missing elevations are left out of
// the lines (a note in the picture says which nodes have none).
void paintProfile(QPainter& painter, const QRectF& area, const network::Profile& profile);

// The profile as an image of `size` pixels (ARGB32, white background).
QImage renderProfile(const network::Profile& profile, QSize size);

// Writes renderProfile(profile, size) as PNG; false when the file cannot be written.
bool saveProfilePng(const network::Profile& profile, const QString& path, QSize size = QSize(1200, 600));

}  // namespace pluvora::render
