import QtQuick
import QtQuick3D

// The 3-D model viewport's scene. The viewport finds the named objects and
// drives them only through their properties; nothing here binds to C++.
Item {
    anchors.fill: parent

    View3D {
        anchors.fill: parent
        camera: viewCamera

        environment: SceneEnvironment {
            objectName: "sceneBackground"
            clearColor: "#f0f0f0"
            backgroundMode: SceneEnvironment.Color
            antialiasingMode: SceneEnvironment.MSAA
            antialiasingQuality: SceneEnvironment.High
        }

        OrthographicCamera {
            id: viewCamera
            objectName: "camera"
            clipNear: 0.1
            clipFar: 4000
            position: Qt.vector3d(0, 0, 200)
        }

        DirectionalLight {
            objectName: "keyLight"
            brightness: 0.6
        }

        DirectionalLight {
            objectName: "fillLight"
            brightness: 0.5
        }

        Node {
            objectName: "modelRoot"

            Model {
                objectName: "modelItem"
                materials: [
                    CustomMaterial {
                        objectName: "modelMaterial"
                        shadingMode: CustomMaterial.Shaded
                        cullMode: Material.NoCulling
                        fragmentShader: "qrc:/res/shaders/importShader.frag"
                        property color coolColor: "#FFFFFF"
                        property color baseColor: "#FFFFFF"
                        property color warmColor: "#FFFFFF"
                    }
                ]
            }
        }

        Node {
            objectName: "workspaceRoot"
            position: Qt.vector3d(0, 0, -10)

            Model {
                objectName: "workspaceModel"
                source: "#Rectangle"
                scale: Qt.vector3d(1, 1, 1)
                materials: [
                    PrincipledMaterial {
                        objectName: "workspaceMaterial"
                        lighting: PrincipledMaterial.NoLighting
                        cullMode: Material.NoCulling
                        baseColorMap: Texture {
                            objectName: "workspaceMatTexture"
                            generateMipmaps: true
                        }
                    }
                ]
            }
        }
    }
}
