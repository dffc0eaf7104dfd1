// The template dispatch: keywords in any letter case, the file header, Header and template definitions,
// unread and unknown templates skipped with a warning, stray tokens, parent checks and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "parser/template_dispatch.h"
#include "scene/stx_file.h"
#include "scene/stx_mesh.h"
#include "support/load_text.h"

namespace quelvar {
namespace {

using testing::LoadText;

constexpr const char* kEmptyMesh = "Mesh {0;;0;;}";

int CountChildren(const stXFrame& frame) {
  int count = 0;
  for (const stXFrame* child = frame.firstChild; child != nullptr; child = child->next) {
    ++count;
  }
  return count;
}

TEST(TemplateTable, HoldsThe38KeywordsAndIgnoresAsciiCase) {
  EXPECT_EQ(38, kTemplateCount);
  EXPECT_EQ(TemplateId::Template, kTemplateTable[0].id);
  EXPECT_EQ(TemplateId::PatchMesh, kTemplateTable[37].id);
  const struct {
    const char* keyword;
    TemplateId id;
  } cases[] = {
      {"template", TemplateId::Template},
      {"Template", TemplateId::Template},
      {"frame", TemplateId::Frame},
      {"FRAME", TemplateId::Frame},
      {"Frame", TemplateId::Frame},
      {"xof", TemplateId::Xof},
      {"TextureFileName", TemplateId::TextureFilename},
      {"Frames", TemplateId::Unknown},
      {"", TemplateId::Unknown},
      {"Mesh", TemplateId::Mesh},
      {"meshnormals", TemplateId::MeshNormals},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, LookupTemplateId(c.keyword)) << c.keyword;
  }
}

TEST(TemplateDispatch, ReadsHeaderDefinitionsAndFramesInOneRun) {
  const auto loaded = LoadText(
      "template Vertex { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> DWORD n; array Vector v[n]; { nested { } } "
      "}\n"
      "Header { 1; 0; 1; }\n"
      "frame A { frame B { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }\n"
      "FRAME C { Mesh {0;;0;;} }\n");
  EXPECT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXFrame& root = loaded.scene->rootFrame;
  ASSERT_EQ(2, CountChildren(root));
  EXPECT_STREQ("A", root.firstChild->name);
  EXPECT_STREQ("B", root.firstChild->firstChild->name);
  EXPECT_STREQ("C", root.firstChild->next->name);
  EXPECT_NE(nullptr, root.firstChild->next->firstMesh);
}

TEST(TemplateDispatch, PlacesMeshesAndFramesInFileOrder) {
  const auto loaded = LoadText(std::string("Frame F { ") + kEmptyMesh + " Frame G { " + kEmptyMesh +
                               " } Mesh { 1; 0;0;0;; 0;; } }\n" + kEmptyMesh);
  EXPECT_TRUE(loaded.report.diagnostics.empty()) << loaded.Listing();
  const stXFrame& root = loaded.scene->rootFrame;
  ASSERT_NE(nullptr, root.firstMesh);  // the top-level mesh hangs on the root frame
  const stXFrame* f = root.firstChild;
  ASSERT_NE(nullptr, f->firstMesh);
  ASSERT_NE(nullptr, f->firstMesh->next);
  EXPECT_EQ(0, f->firstMesh->numVertices);
  EXPECT_EQ(1, f->firstMesh->next->numVertices);
  EXPECT_STREQ("G", f->firstChild->name);
}

TEST(TemplateDispatch, SkipsUnreadAndUnknownTemplatesWithAWarning) {
  const auto loaded = LoadText(
      "Frame A {\n"
      "  Mesh { 1; 0;0;0;; 0;;\n"
      "    MeshVertexColors { 1; 0; 1.0;0.0;0.0;1.0;; }\n"
      "    VendorData named { 3; { inner; } }\n"
      "    MeshFaceWraps { 0; }\n"
      "  }\n"
      "  FrameTransformMatrix { 2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;; }\n"
      "}\n");
  EXPECT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
  ASSERT_EQ(3u, loaded.report.diagnostics.size()) << loaded.Listing();
  const Diagnostic& unread = loaded.report.diagnostics[0];
  EXPECT_EQ(Severity::Warning, unread.severity);
  EXPECT_EQ(4, unread.line);
  EXPECT_EQ(5, unread.column);
  EXPECT_NE(std::string::npos, unread.message.find("'MeshVertexColors' is not read"));
  // A name between the keyword and the brace is skipped with the template, so the count of braces stays
  // right.
  EXPECT_NE(std::string::npos, loaded.report.diagnostics[1].message.find("unknown template 'VendorData'"));
  // The parse went on inside the mesh and then inside the frame.
  const stXFrame* a = loaded.scene->rootFrame.firstChild;
  ASSERT_NE(nullptr, a->firstMesh);
  EXPECT_EQ(2.0f, a->localMatrix.m[0][0]);
}

TEST(TemplateDispatch, SkipsAStrayTokenAsIfItOpenedATemplate) {
  // A reference in braces where a template belongs: its '{' opens the skipped stretch and its '}' closes it.
  const auto reference = LoadText("Frame A {\n  Mesh {0;;0;;}\n  { Ref }\n  Mesh { 1; 0;0;0;; 0;; }\n}\n");
  ASSERT_FALSE(reference.report.HasErrors()) << reference.Listing();
  ASSERT_EQ(1u, reference.report.diagnostics.size());
  EXPECT_EQ(4, reference.report.diagnostics[0].line);
  EXPECT_EQ(3, reference.report.diagnostics[0].column);
  EXPECT_NE(std::string::npos, reference.report.diagnostics[0].message.find("found '{'"));
  const stXMesh* second = reference.scene->rootFrame.firstChild->firstMesh->next;
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(1, second->numVertices);

  // Any other stray token is taken for the opening brace itself, so the skip runs on to the next '}' that
  // closes nothing after it: here the end of the file comes first.
  const auto semicolon = LoadText("Frame A { Mesh {0;;0;;} };\nFrame B { Mesh {0;;0;;} }\n");
  ASSERT_EQ(2u, semicolon.report.diagnostics.size()) << semicolon.Listing();
  EXPECT_EQ(Severity::Warning, semicolon.report.diagnostics[0].severity);
  EXPECT_EQ(26, semicolon.report.diagnostics[0].column);
  EXPECT_NE(std::string::npos, semicolon.report.diagnostics[0].message.find("found ';'"));
  const Diagnostic error = semicolon.FirstError();
  EXPECT_EQ(4, error.line);
  EXPECT_EQ(1, error.column);
  EXPECT_NE(std::string::npos, error.message.find("ends inside the stretch skipped from line"));
  EXPECT_EQ(1, CountChildren(semicolon.scene->rootFrame));
}

TEST(TemplateDispatch, RefusesATokenThatIsNoKeywordWhereARunOfTemplatesBegins) {
  // Right after the file header, or right after a '}' that closes nothing, a run of top-level templates
  // begins: anything but a keyword there ends the load at that token, in both readings.
  const struct {
    const char* name;
    const char* body;
    int line;
    int column;
    const char* found;
  } cases[] = {
      {"data right after the header", "4;1,1,1,1;,\n", 2, 1, "'4'"},
      {"a semicolon after a brace that closes nothing", "};\n", 2, 2, "';'"},
      {"a brace after a brace that closes nothing", "Frame A { Mesh {0;;0;;} } }\n{ Ref }\n", 3, 1, "'{'"},
      {"a quoted name is a keyword", "\"Frame\" A { Mesh {0;;0;;} }\n}\n,\n", 4, 1, "','"},
  };
  for (const auto& c : cases) {
    for (const bool extended : {false, true}) {
      const auto loaded = LoadText(c.body, true, ReadOptions{.extended = extended});
      const Diagnostic error = loaded.FirstError();
      EXPECT_EQ(c.line, error.line) << c.name << loaded.Listing();
      EXPECT_EQ(c.column, error.column) << c.name;
      EXPECT_EQ(std::string("expected a template keyword, found ") + c.found, error.message) << c.name;
    }
  }
}

TEST(TemplateDispatch, WarnsAboutAClosingBraceThatClosesNothing) {
  const auto loaded = LoadText("Frame A { Mesh {0;;0;;} } }\nFrame B { Mesh {0;;0;;} }\n");
  EXPECT_FALSE(loaded.report.HasErrors()) << loaded.Listing();
  ASSERT_EQ(1u, loaded.report.diagnostics.size());
  EXPECT_EQ(2, loaded.report.diagnostics[0].line);
  EXPECT_EQ(27, loaded.report.diagnostics[0].column);
  EXPECT_EQ(2, CountChildren(loaded.scene->rootFrame));
}

TEST(TemplateDispatch, RefusesNestingBeyondTheLimit) {
  std::string deep;
  const int levels = kMaxNestingDepth + 10;
  for (int i = 0; i < levels; ++i) {
    deep += "Frame {\n";
  }
  deep += "Mesh {0;;0;;}\n";
  for (int i = 0; i < levels; ++i) {
    deep += "}\n";
  }
  const auto loaded = LoadText(deep);
  const Diagnostic error = loaded.FirstError();
  EXPECT_NE(std::string::npos, error.message.find("nested more than 512 levels")) << loaded.Listing();
  EXPECT_EQ(2 + kMaxNestingDepth, error.line);

  // Within the limit, deep nesting loads.
  std::string allowed;
  for (int i = 0; i < kMaxNestingDepth - 1; ++i) {
    allowed += "Frame {";
  }
  allowed += "Mesh {0;;0;;}" + std::string(kMaxNestingDepth - 1, '}');
  EXPECT_TRUE(LoadText(allowed).report.diagnostics.empty());
}

TEST(TemplateDispatch, AfterAnErrorKeepsWhatWasRead) {
  const auto loaded = LoadText(
      "Frame A { Mesh {0;;0;;} }\n"
      "Frame B {\n"
      "  Frame C { Mesh {0;;0;;} }\n"
      "  Mesh { 2; 0;0;0;, 1;1;1;; 2; 3;0,1,1;, 3;0,1,2;; }\n"
      "}\n");
  EXPECT_EQ(5, loaded.FirstError().line) << loaded.Listing();
  const stXFrame* a = loaded.scene->rootFrame.firstChild;
  ASSERT_NE(nullptr, a->next);
  const stXFrame* b = a->next;
  EXPECT_STREQ("B", b->name);
  EXPECT_STREQ("C", b->firstChild->name);
  // The mesh whose second face failed keeps its vertices and its one complete face.
  ASSERT_NE(nullptr, b->firstMesh);
  EXPECT_EQ(2, b->firstMesh->numVertices);
  EXPECT_EQ(1, b->firstMesh->numFaces);
}

}  // namespace
}  // namespace quelvar
