#pragma once
// The shader generator's part in material export. Added to a MaterialSerializer, it leaves the
// generated destination techniques out (they are rebuilt from their sources at run time) and
// writes each source pass's stage settings back as a vantle_system section at the end of the
// pass's block:
//
//   MaterialSerializer serializer;
//   serializer.addListener(ShaderGenerator::getSingleton().getMaterialSerializerListener());
//   serializer.exportMaterial(material, "out.material");
//
// Only techniques that were built (validated) have pass entries, so a material whose generated
// techniques were never built exports without sections. The section carries no scheme name:
// reading the file back targets the generator's default scheme.

#include "VeskShaderGenerator.h"

#include "VeskMaterialSerializer.h"

namespace Vesk::Vantle
{
class SGMaterialSerializerListener : public MaterialSerializer::Listener,
                                     public GeneralAllocatedObject
{
public:
    /// The generator writes the sections of the pass entries.
    explicit SGMaterialSerializerListener(ShaderGenerator& generator) : mGenerator(generator) {}
    ~SGMaterialSerializerListener() override = default;

    SGMaterialSerializerListener(const SGMaterialSerializerListener&) = delete;
    SGMaterialSerializerListener& operator=(const SGMaterialSerializerListener&) = delete;

    void materialEventRaised(MaterialSerializer* ser, MaterialSerializer::SerializeEvent event,
                             bool& skip, const Material* mat) override;
    void techniqueEventRaised(MaterialSerializer* ser, MaterialSerializer::SerializeEvent event,
                              bool& skip, const Technique* tech) override;
    void passEventRaised(MaterialSerializer* ser, MaterialSerializer::SerializeEvent event,
                         bool& skip, const Pass* pass) override;

protected:
    /// The pass entries of the material's generated passes, in technique then pass order.
    void createSGPassList(Material* mat, ShaderGenerator::SGPassList& passList);
    /// The first pass entry built from the source pass, or null.
    ShaderGenerator::SGPass* getShaderGeneratedPass(const Pass* srcPass);

private:
    ShaderGenerator& mGenerator;
    /// The material being exported; null outside an export.
    Material* mSourceMaterial = nullptr;
    ShaderGenerator::SGPassList mSGPassList;
};
} // namespace Vesk::Vantle
