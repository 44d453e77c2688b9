#pragma once

// The kind number of an operation; stored only through its text key.
enum OperationType : int
{
    OpType_Profile = 0,
    OpType_Pocket = 1,
    OpType_RestPocket = 2,
    OpType_Drill = 3,
    OpType_DogBoneSlot = 4,
    OpType_Chamfer = 5,
    OpType_FemalePocket = 6,
    OpType_MaleInlay = 7,
    OpType_Flute = 8,
    OpType_Surfacing = 9,
    OpType_Face = 10,
    OpType_Bore = 11,
    OpType_Relief = 12,
    OpType_Roughing = 13,
    OpType_Texturing = 14,
    OpType_VCarve = 15,
    OpType_VCarveClear = 16,
    OpType_VCarveInlayPlug = 17,
    OpType_VCarveInlayPocket = 18,
    OpType_Image = 19, // a key and a name, no class
    OpType_None = 20, // the base classes
};
