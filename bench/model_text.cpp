/*
 * Builds three .x model texts in memory: skinned meshes with a skeleton, a large tree of small
 * frames, and long matrix-key animations. Each public function appends to one TextWriter from the
 * file's header line to its last brace and then takes the string out, so the order of the calls is
 * the order of the text. Helpers that open a block and leave it open rely on their caller to write
 * the closing brace. Random values come from a single generator with a constant seed, passed by
 * reference through the meshes, so adding or moving a draw changes everything written after it.
 */
#include "model_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>

namespace quelvar::bench {
namespace {

// BoneName writes two digits, so this must stay at or below 100. The skin loops also use 16, which
// is kBones / kInfluences, as a literal step; changing either constant means changing those loops
// and the weights table too.
constexpr int kBones = 64;
constexpr int kMaterials = 4;
constexpr int kSkinnableVertices = 10000;  // skin vertex indices stay below this
constexpr int kInfluences = 4;

// Appends numbers and text the way exporters write them: decimals with six digits after the point.
class TextWriter {
 public:
  TextWriter& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  // Only int and float have numeric overloads, so a double argument would be ambiguous and fail to
  // compile; hence the f suffixes on the literals.
  TextWriter& operator<<(int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, result.ptr);
    return *this;
  }
  TextWriter& operator<<(float value) {
    // Large enough for any finite float: at most 39 digits before the point, a sign, the point and
    // six decimals, 47 characters. The result's error code can therefore go unchecked.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text_.append(buffer, result.ptr);
    return *this;
  }
  // Sixteen values, row by row, separated by commas.
  void MatrixValues(const float (&m)[16]) {
    for (int k = 0; k < 16; ++k) {
      *this << (k == 0 ? "" : ",") << m[k];
    }
  }
  // Moves the text out, so this must be the last call on the writer.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// A rotation about Z by `angle` followed by a translation.
void RotationTranslation(float angle, float x, float y, float z, float (&m)[16]) {
  // The translation sits in the last row, values 12 to 14. At angle 0 the term -s is negative
  // zero, which is written as "-0.000000".
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  for (int k = 0; k < 16; ++k) {
    m[k] = values[k];
  }
}

std::string BoneName(int bone) {
  char name[16] = "Bone";
  name[4] = static_cast<char>('0' + bone / 10);
  name[5] = static_cast<char>('0' + bone % 10);
  return std::string(name, 6);
}

// Bone b hangs under bone (b - 1) / 4, so the skeleton is a few levels deep.
void WriteBone(TextWriter& out, int bone) {
  float m[16];
  RotationTranslation(0.01f * static_cast<float>(bone), 0.0f, 1.5f, 0.0f, m);
  out << "Frame " << BoneName(bone) << " {\n FrameTransformMatrix {\n  ";
  out.MatrixValues(m);
  out << ";;\n }\n";
  // Children are written before this frame's closing brace, which nests them. Bone 0 holds 1 to 4,
  // bone 4 holds 17 to 20, and bone 15 stops at 63, where the bound on kBones ends the recursion.
  for (int child = 4 * bone + 1; child <= 4 * bone + 4 && child < kBones; ++child) {
    WriteBone(out, child);
  }
  out << "}\n";
}

void WriteMaterials(TextWriter& out) {
  for (int m = 0; m < kMaterials; ++m) {
    out << "Material Mat" << m << " {\n " << 0.2f * static_cast<float>(m + 1) << ";" << 0.5f << ";" << 0.25f
        << ";" << 1.0f << ";;\n " << 10.0f << ";\n " << 0.0f << ";" << 0.0f << ";" << 0.0f << ";;\n " << 0.0f
        << ";" << 0.0f << ";" << 0.0f << ";;\n}\n";
  }
}

void WriteMesh(TextWriter& out, int meshNumber, std::mt19937& random) {
  const int n = kLargeMeshVertices;
  std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto face = [](int k, int corner) {
    // The modulo wraps the last faces round to the first vertices: face 99998 has corners 99998, 0
    // and 316.
    return (k + (corner == 0 ? 0 : corner == 1 ? 1 : 317)) % kLargeMeshVertices;
  };

  out << "Mesh Body" << meshNumber << " {\n " << n << ";\n";
  for (int i = 0; i < n; ++i) {
    // A semicolon closes each record; a comma then separates it from the next, while a second
    // semicolon ends the list.
    out << " " << coordinate(random) << ";" << coordinate(random) << ";" << coordinate(random)
        << (i + 1 < n ? ";,\n" : ";;\n");
  }
  out << " " << n << ";\n";
  for (int k = 0; k < n; ++k) {
    out << " 3;" << face(k, 0) << "," << face(k, 1) << "," << face(k, 2) << (k + 1 < n ? ";,\n" : ";;\n");
  }

  out << " MeshNormals {\n  " << n << ";\n";
  for (int i = 0; i < n; ++i) {
    const float x = unit(random) - 0.5f;
    const float y = unit(random) - 0.5f;
    // With z fixed at 0.5 the length is never below 0.5, so the division cannot be by zero.
    const float z = 0.5f;
    const float length = std::sqrt(x * x + y * y + z * z);
    out << "  " << x / length << ";" << y / length << ";" << z / length << (i + 1 < n ? ";,\n" : ";;\n");
  }
  out << "  " << n << ";\n";
  for (int k = 0; k < n; ++k) {
    out << "  3;" << face(k, 0) << "," << face(k, 1) << "," << face(k, 2) << (k + 1 < n ? ";,\n" : ";;\n");
  }
  out << " }\n";

  out << " MeshTextureCoords {\n  " << n << ";\n";
  for (int i = 0; i < n; ++i) {
    out << "  " << unit(random) << ";" << unit(random) << (i + 1 < n ? ";,\n" : ";;\n");
  }
  out << " }\n";

  // Faces in runs of 1,000 with one material each, the materials interleaved.
  out << " MeshMaterialList {\n  " << kMaterials << ";\n  " << n << ";\n";
  std::uniform_int_distribution<int> material(0, kMaterials - 1);
  int runMaterial = 0;
  for (int k = 0; k < n; ++k) {
    // Draws are independent, so neighbouring runs can get the same material. The last run, from
    // face 99000, has 999 faces.
    if (k % 1000 == 0) {
      runMaterial = material(random);
    }
    out << "  " << runMaterial << (k + 1 < n ? ",\n" : ";\n");
  }
  for (int m = 0; m < kMaterials; ++m) {
    out << "  {Mat" << m << "}\n";
  }
  out << " }\n";

  out << " XSkinMeshHeader {\n  " << kInfluences << ";\n  " << 3 * kInfluences << ";\n  " << kBones
      << ";\n }\n";
  // Vertex v is moved by bones v % 64, (v + 16) % 64, (v + 32) % 64 and (v + 48) % 64, so bone b names the
  // vertices congruent to b modulo 16.
  constexpr float kWeights[kInfluences] = {0.4f, 0.3f, 0.2f, 0.1f};
  // The format wants the count before the lists, so the vertices are walked three times: to count,
  // for indices, for weights. All three loops must keep the same bounds. Each bone gets 10000 / 16
  // = 625 vertices.
  for (int bone = 0; bone < kBones; ++bone) {
    int count = 0;
    for (int v = bone % 16; v < kSkinnableVertices; v += 16) {
      ++count;
    }
    out << " SkinWeights {\n  \"" << BoneName(bone) << "\";\n  " << count << ";\n";
    for (int v = bone % 16, k = 0; v < kSkinnableVertices; v += 16, ++k) {
      out << "  " << v << (k + 1 < count ? ",\n" : ";\n");
    }
    for (int v = bone % 16, k = 0; v < kSkinnableVertices; v += 16, ++k) {
      // Recovers which of the vertex's four influences this bone is; adding kBones keeps the
      // remainder from being negative. For bone 2 and vertex 50: 2 - 50 = -48, which becomes 16,
      // so influence 1 and weight 0.3. The four weights of a vertex add up to 1.
      const int influence = (((bone - v % kBones) % kBones + kBones) % kBones) / 16;
      out << "  " << kWeights[influence] << (k + 1 < count ? ",\n" : ";\n");
    }
    float offset[16];
    RotationTranslation(0.0f, 0.0f, -1.5f * static_cast<float>(bone), 0.0f, offset);
    out << "  ";
    out.MatrixValues(offset);
    out << ";;\n }\n";
  }
  out << "}\n";
}

}  // namespace

std::string MeshFileText(int meshCount) {
  std::mt19937 random(20240611);
  TextWriter out;
  out << "xof 0303txt 0032\n";
  WriteMaterials(out);
  out << "Frame Root {\n FrameTransformMatrix {\n  ";
  float identity[16];
  RotationTranslation(0.0f, 0.0f, 0.0f, 0.0f, identity);
  out.MatrixValues(identity);
  out << ";;\n }\n";
  // The skeleton and the meshes all go inside Root, whose brace is closed only after the last
  // mesh.
  WriteBone(out, 0);
  for (int mesh = 0; mesh < meshCount; ++mesh) {
    WriteMesh(out, mesh, random);
  }
  out << "}\n";
  return out.Take();
}

std::string FramesFileText() {
  TextWriter out;
  out << "xof 0303txt 0032\n";
  int number = 0;
  // Opens a frame and leaves it open; the loops below write its brace once its children are done.
  // Numbers follow the order of writing, so each name is unique.
  auto frame = [&out, &number](int depth) {
    float m[16];
    RotationTranslation(0.001f * static_cast<float>(number), 0.5f * static_cast<float>(depth), 1.0f, -2.0f,
                        m);
    char name[8] = "F000000";
    // Fills the six digits from the right, leaving the F in place: number 31 gives F000031.
    for (int digit = 6, value = number; digit >= 1; --digit, value /= 10) {
      name[digit] = static_cast<char>('0' + value % 10);
    }
    ++number;
    out << std::string(static_cast<size_t>(depth), ' ') << "Frame " << std::string_view(name, 7)
        << " {\n FrameTransformMatrix {\n  ";
    out.MatrixValues(m);
    out << ";;\n }\n";
  };
  // Each group writes 1 + 5 + 25 = 31 frames.
  for (int group = 0; group < 1000; ++group) {
    frame(0);
    for (int child = 0; child < 5; ++child) {
      frame(1);
      for (int grandchild = 0; grandchild < 5; ++grandchild) {
        frame(2);
        out << "}\n";
      }
      out << "}\n";
    }
    out << "}\n";
  }
  return out.Take();
}

std::string AnimationFileText() {
  constexpr int kAnimatedBones = 24;
  constexpr int kKeys = 3000;
  TextWriter out;
  out << "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix {\n  ";
  float m[16];
  RotationTranslation(0.0f, 0.0f, 0.0f, 0.0f, m);
  out.MatrixValues(m);
  out << ";;\n }\n";
  for (int bone = 0; bone < kAnimatedBones; ++bone) {
    RotationTranslation(0.0f, static_cast<float>(bone), 0.0f, 0.0f, m);
    out << " Frame " << BoneName(bone) << " {\n  FrameTransformMatrix {\n   ";
    out.MatrixValues(m);
    out << ";;\n  }\n }\n";
  }
  out << "}\nAnimationSet Walk {\n";
  for (int bone = 0; bone < kAnimatedBones; ++bone) {
    // The braces refer to a frame by name, so these names must match the frames written above
    // under Root.
    out << " Animation Anim" << bone << " {\n  {" << BoneName(bone) << "}\n  AnimationKey {\n   4;\n   "
        << kKeys << ";\n";
    for (int key = 0; key < kKeys; ++key) {
      RotationTranslation(0.002f * static_cast<float>(key), static_cast<float>(bone), 0.01f * key, -3.0f, m);
      // Key times are 160 apart and strictly increasing, the last at 160 * 2999 = 479840. The 16
      // is the number of values that MatrixValues writes next.
      out << "   " << 160 * key << ";16;";
      out.MatrixValues(m);
      out << (key + 1 < kKeys ? ";;,\n" : ";;;\n");
    }
    out << "  }\n }\n";
  }
  out << "}\n";
  return out.Take();
}

}  // namespace quelvar::bench
