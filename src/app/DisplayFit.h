#pragma once

/** The desktop scale that fits the fixed 1180 x 760 content (plus menu bar and frame) into a
    user area of width x height logical pixels: 1 when it fits, else rounded down to whole
    percent and never below 0.5.
*/
float computeDisplayScale (float width, float height);
