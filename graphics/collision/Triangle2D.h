#pragma once
// Point-in-triangle on the ground plane, for height queries.

// a * d - b * c.
float Cross2D(float a, float b, float c, float d);
// Strictly inside, or on an edge or corner (an exact zero) within the triangle's bounding rectangle.
bool IsInTriangle2D(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py);
