// The character's set-up, skin colours, speech bubble, scale reset and wake-up, and the
// character roster's content.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "engine/tween/tween.h"
#include "game/ragdoll/boneScript.h"
#include "tests/game/ragdoll_fixture.h"

namespace game::test {
namespace {

// The character is checked here from its first frame to its shutdown. The tests build the room,
// usually run one frame so that the set-up happens, then change materials or scale and see what
// the character keeps, copies or puts back. Deactivating the root is what triggers the restoring
// of shared materials. The roster tests then go through the character templates for complete
// wiring, plausible mass, feet on the floor and distinct colours.
class RagdollPlayer : public RagdollRoom {};

TEST_F(RagdollPlayer, FirstFrameSetsUpEveryJointInBoneTableOrder) {
  build();
  ASSERT_EQ(player->configureJoints.size(), size_t{kBoneCount});
  ASSERT_EQ(player->bones.size(), size_t{kBoneCount});
  frame();
  // Joints, markers and skin pieces are matched by index: entry i of each list must carry the name
  // kBoneTable[i]. A reordered template would fail here even with every bone present.
  for (int i = 0; i < kBoneCount; ++i) {
    SCOPED_TRACE(kBoneTable[i]);
    eng::Object& joint = player->configureJoints[i]->object();
    EXPECT_EQ(joint.name(), kBoneTable[i]);
    EXPECT_EQ(joint.tag(), "Player");
    eng::Object* bone = joint.find("bone");
    ASSERT_NE(bone, nullptr);
    EXPECT_TRUE(bone->activeInHierarchy());
    ASSERT_NE(bone->getComponent<boneScript>(), nullptr);
    EXPECT_EQ(bone->getComponent<boneScript>()->boneName, kBoneTable[i]);
    auto* collider = joint.getComponent<eng::Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->material, player->material);
    EXPECT_EQ(joint.getComponent<eng::Rigidbody>()->collisionDetection,
              eng::CollisionDetection::Continuous);
    EXPECT_EQ(player->bones[i]->object().name(), kBoneTable[i]);
  }
  EXPECT_NE(player->material, nullptr);
  // The spine carries the fling body.
  EXPECT_EQ(player->spine.get(), &player->configureJoints[5]->object());
}

TEST_F(RagdollPlayer, SkinColoursWriteBothMaterialsAndComeBackWhenDisabled) {
  build();
  frame();
  ASSERT_NE(player->characterMaterial, nullptr);
  ASSERT_NE(player->boneMaterial, nullptr);
  EXPECT_EQ(player->characterMaterial->getColor("_Color"), eng::Color(1.0f));
  const eng::Color skin = player->getMaterialColor(1);
  // Blood takes the colour of index 1, so the write to index 3 further down must leave it red.
  EXPECT_EQ(player->bloodColor, skin);

  const eng::Color red(1, 0, 0, 1), green(0, 1, 0, 1);
  player->SetMaterialColor(1, red);
  EXPECT_EQ(player->getMaterialColor(1), red);
  EXPECT_EQ(player->boneMaterial->getColor("_Color1"), red);
  EXPECT_EQ(player->myColor1, red);
  EXPECT_EQ(player->bloodColor, red);
  player->SetMaterialColor(3, green);
  EXPECT_EQ(player->myColor3, green);
  EXPECT_EQ(player->bloodColor, red);
  // Other indexes write the materials only.
  const eng::Color before2 = player->myColor2;
  player->SetMaterialColor(4, green);
  EXPECT_EQ(player->characterMaterial->getColor("_Color4"), green);
  EXPECT_EQ(player->myColor2, before2);

  // Something else recolours the shared material during play; disabling restores it.
  player->characterMaterial->setColor("_Color2", red);
  // The restore writes back the remembered myColor values, not the colours the material was loaded
  // with. Index 2 therefore loses the outside red, while index 3 keeps the green set through
  // SetMaterialColor.
  root->setActive(false);
  EXPECT_EQ(player->getMaterialColor(2), before2);
  EXPECT_EQ(player->getMaterialColor(3), green);
}

TEST_F(RagdollPlayer, RestoresTheSkeletonMaterialWhenDisabled) {
  build();
  // Assigned after build() but before the first frame, because the copy checked below exists only
  // once that frame has run.
  gm->skeletonMat = std::make_shared<eng::Material>("Skeleton", "xray");
  gm->skeletonMat->setColor("_RimColor", eng::Color(0, 1, 1, 1));
  frame();
  ASSERT_NE(player->copySkeletonMat, nullptr);
  // Both shader and rim colour are changed on the shared material itself, so the restore can
  // succeed only if the copy is a separate object holding the earlier values.
  gm->skeletonMat->setShader("unlit");
  gm->skeletonMat->setColor("_RimColor", eng::Color(1, 1, 0, 1));
  root->setActive(false);
  EXPECT_EQ(gm->skeletonMat->shader(), "xray");
  EXPECT_EQ(gm->skeletonMat->getColor("_RimColor"), eng::Color(0, 1, 1, 1));
}

TEST_F(RagdollPlayer, ResetScaleOnlyUndoesARecordedEnlargement) {
  build();
  frame();
  const eng::Vec3 normal = root->transform().localScale();
  root->transform().setLocalScale(normal * 2.0f);
  // With no playerScale recorded the call must leave the doubled scale alone; writing the unset
  // value would spoil the character's size.
  player->resetScale();  // nothing recorded yet
  EXPECT_EQ(root->transform().localScale(), normal * 2.0f);

  // Recording the normal scale arms the reset. The tutorial object has its own recorded scale and
  // is halved here, so one call has to correct both: the root from 2 times down, the tutorial from
  // 0.5 times up.
  player->playerScale = normal;
  player->tutorialScale = player->tutorial->transform().localScale();
  player->tutorial->transform().setLocalScale(player->tutorialScale * 0.5f);
  player->resetScale();
  EXPECT_EQ(root->transform().localScale(), normal);
  EXPECT_EQ(player->tutorial->transform().localScale(), player->tutorialScale);
}

class RagdollRoster : public RagdollRoom, public testing::WithParamInterface<int> {};

TEST_P(RagdollRoster, IsACompleteRagdollStandingOnTheFloor) {
  build("Characters/Character-" + std::to_string(GetParam()));
  EXPECT_EQ(root->name(), "Players");
  ASSERT_EQ(player->configureJoints.size(), size_t{kBoneCount});
  ASSERT_EQ(player->bones.size(), size_t{kBoneCount});
  ASSERT_EQ(player->_bodyParts.size(), size_t{kBoneCount});
  float mass = 0.0f;
  for (int i = 0; i < kBoneCount; ++i) {
    SCOPED_TRACE(kBoneTable[i]);
    ASSERT_TRUE(player->configureJoints[i]);
    EXPECT_EQ(player->configureJoints[i]->object().name(), kBoneTable[i]);
    mass += player->configureJoints[i]->object().getComponent<eng::Rigidbody>()->mass;
    ASSERT_TRUE(player->_bodyParts[i].bodyPart);
    ASSERT_TRUE(player->_bodyParts[i].bodyPartRefT);
    auto* piece = player->_bodyParts[i].bodyPart->getComponent<eng::MeshRenderer>();
    ASSERT_NE(piece, nullptr);
    // The loose body part and the attached skin piece must share one material, so that a recolour
    // reaches both.
    EXPECT_EQ(piece->sharedMaterial(), player->characterMaterial);
    EXPECT_EQ(player->bones[i]->sharedMaterial(), player->characterMaterial);
  }
  EXPECT_GT(mass, 60.0f);
  EXPECT_LT(mass, 75.0f);

  step(2);  // colliders are built at the first physics step
  // Starts far above any real bound, so the first collider's lower edge replaces it; the minimum
  // over all joints is the character's lowest point.
  float lowest = 1e9f;
  for (auto& j : player->configureJoints) {
    eng::Vec3 mn, mx;
    j->object().getComponent<eng::Collider>()->bounds(mn, mx);
    lowest = std::min(lowest, mn.y);
  }
  EXPECT_NEAR(lowest, kFloorY, 0.06f);
}

// The upper end of Range is excluded, so the ids run from 0 to 23.
INSTANTIATE_TEST_SUITE_P(Ids, RagdollRoster, testing::Range(0, 24));

TEST(RagdollRosterLooks, EveryCharacterHasItsOwnColours) {
  game::GameWorld built = game::buildWorld({});
  eng::ContentLibrary& content = *built.content;
  std::set<std::tuple<float, float, float, float, float, float>> looks;
  for (int id = 0; id < 24; ++id) {
    auto m = content.load<eng::Material>("Characters/Materials/Character-" + std::to_string(id));
    ASSERT_NE(m, nullptr) << id;
    const eng::Color c1 = m->getColor("_Color1"), c2 = m->getColor("_Color2"),
                     c3 = m->getColor("_Color3");
    // The set drops duplicates, so 24 entries mean 24 distinct keys. The key leaves out the blue
    // of colour 1 and adds up the channels of colour 3: characters that differ only in that blue,
    // or only in how the same sum is split, count as alike and fail the test.
    looks.insert({c1.r, c1.g, c2.r, c2.g, c2.b, c3.r + c3.g + c3.b});
  }
  EXPECT_EQ(looks.size(), size_t{24});
}

}  // namespace
}  // namespace game::test
