# The armature both fixtures' scripts build: an object named `name` of
# bones (name, head, tail, parent name or None), each after its parent,
# linked into the scene and left active, in object mode.
import bpy


def add_armature(scene, name, bones):
    data = bpy.data.armatures.new("Skeleton")
    armature = bpy.data.objects.new(name, data)
    scene.collection.objects.link(armature)
    bpy.context.view_layer.objects.active = armature
    bpy.ops.object.mode_set(mode="EDIT")
    made = {}
    for bone_name, head, tail, parent in bones:
        bone = data.edit_bones.new(bone_name)
        bone.head, bone.tail = head, tail
        if parent:
            bone.parent = made[parent]
        made[bone_name] = bone
    bpy.ops.object.mode_set(mode="OBJECT")
    return armature
