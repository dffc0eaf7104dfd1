// Pieces of .x text that the reader tests build their files from.
#pragma once

namespace quelvar::testing {

// Templates left open, so that nested templates and the closing brace follow.
inline constexpr const char* kOpenTriangle = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n";
inline constexpr const char* kOpenThreeFaces =
    "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;;\n";
inline constexpr const char* kOpenMaterial = "Material { 1;1;1;1;; 5; 1;1;1;; 0;0;0;;\n";

// The sixteen values of an identity matrix, as a matrix template or key lists them.
inline constexpr const char* kIdentityValues = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";

}  // namespace quelvar::testing
