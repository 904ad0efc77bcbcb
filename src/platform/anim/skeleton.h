#pragma once
// Skeletal animation on the CPU: a skeleton (a bone hierarchy with its bind pose), clips of keyed bone rotations
// and translations, and the evaluation of a pose into bone matrices ready for skinning on the GPU. Rigs are made
// in code by the game's art and registered by name in RigLibrary; an Animator names one in its `rig` field.
//
// Space is the engine's: left-handed, y up. Bone transforms are local to the parent bone (rotation, then
// translation; rigs carry no scale, so every bone transform stays rigid and is composed as a quaternion and a
// vector, with one matrix made per bone at the end). A bone's skin matrix takes a vertex from the bind pose to the
// animated pose, both in the model's space: skin = animated model-space bone matrix * inverse of its bind-pose matrix,
// column- major as Mat4 keeps it, so an array of them uploads as is.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

// A rigid transform: rotation, then translation.
struct BoneTransform {
    Vec3 translation;
    Quat rotation;
    Mat4 matrix() const;
    // This transform applied after `inner`: (this * inner)(p) = this(inner(p)).
    BoneTransform operator*(const BoneTransform& inner) const {
        return {translation + rotation * inner.translation, rotation * inner.rotation};
    }
    BoneTransform inverse() const {
        Quat back = rotation.inverse();
        return {-(back * translation), back};
    }
};

struct Bone {
    std::string name;
    int parent = -1;  // always below the bone's own index; -1 for a root
    BoneTransform bind;
};

class Skeleton {
public:
    // Adds a bone below `parent` (an earlier bone, or -1); returns its index, or -1 when the parent is not an
    // earlier bone.
    int addBone(std::string name, int parent, Vec3 translation, Quat rotation = Quat::identity());
    int boneCount() const { return static_cast<int>(bones.size()); }
    const Bone& bone(int index) const { return bones[static_cast<size_t>(index)]; }
    int boneIndex(std::string_view name) const;  // -1 when unknown
    // The inverse of the bone's bind pose in model space.
    const BoneTransform& inverseBind(int index) const { return inverseBinds[static_cast<size_t>(index)]; }

private:
    std::vector<Bone> bones;
    std::vector<BoneTransform> bindModel;  // bind pose in model space
    std::vector<BoneTransform> inverseBinds;
};

struct RotationKey {
    float time;
    Quat value;
};
struct TranslationKey {
    float time;
    Vec3 value;
};

// The keys of one bone; keys are in increasing time.
struct BoneChannel {
    int bone = 0;
    std::vector<RotationKey> rotations;
    std::vector<TranslationKey> translations;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = true;
    std::vector<BoneChannel> channels;

    // The channel of a bone, made when missing.
    BoneChannel& channel(int bone);
    // Writes the keyed bones' transforms at `seconds` into `pose`; other bones keep what `pose` holds. Looping
    // clips wrap the time into [0, length); others hold their first and last keys outside the keyed range.
    // Between keys rotations are interpolated by normalised lerp and translations linearly.
    void sample(float seconds, std::span<BoneTransform> pose) const;
    // As sample(), without wrapping: for callers that have already placed the time inside the clip.
    void sampleWithin(float seconds, std::span<BoneTransform> pose) const;
};

// A skeleton and the clips made for it.
struct Rig {
    Skeleton skeleton;
    std::vector<AnimationClip> clips;
    const AnimationClip* clip(std::string_view name) const;  // null when absent
};

// Rigs by name, registered by the game's art at start-up and shared by every animator that names them.
class RigLibrary {
public:
    static RigLibrary& instance();
    void add(std::string name, std::shared_ptr<const Rig> rig);  // replaces a rig of that name
    std::shared_ptr<const Rig> find(std::string_view name) const;
    void clear();

private:
    std::vector<std::pair<std::string, std::shared_ptr<const Rig>>> rigs;
};

// The bind pose's local transforms.
void bindPose(const Skeleton& skeleton, std::span<BoneTransform> pose);
// `into` = `from` blended towards `into` by `weight` (0 gives `from`, 1 leaves `into`).
void blendPoses(std::span<const BoneTransform> from, std::span<BoneTransform> into, float weight);
// The model-space transforms of a local pose, then the skin matrices; every span holds one entry per bone.
void skinMatrices(const Skeleton& skeleton, std::span<const BoneTransform> pose, std::span<BoneTransform> model,
                  std::span<Mat4> skin);

}  // namespace crown
