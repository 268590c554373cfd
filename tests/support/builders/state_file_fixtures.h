// State files as earlier versions of the program wrote them, one per schema change that matters.
#pragma once

namespace tirven::test {

// Version 1: one plain note per discipline; no preferences, profile or materials yet.
inline constexpr char kStudyFileV1[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 1,
  "appVersion": "0.1.0",
  "savedAt": "2023-02-01T10:00:00.000Z",
  "data": {
    "disciplines": [
      {"id": "d1", "name": "Matemática", "color": 4281558732, "plannedMinutes": 120}
    ],
    "blocks": [
      {"id": "b1", "disciplineId": "d1", "plannedMs": 1500000, "spentMs": 0}
    ],
    "entries": [
      {"disciplineId": "d1", "startedAt": "2023-01-31T13:00:00.000Z", "durationMs": 1800000}
    ],
    "notes": {"d1": "abc"},
    "goal": "ENEM",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage"
  }
})";

// Version 6: images listed beside an empty document; two preferences; materials with a scope.
inline constexpr char kStudyFileV6[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 6,
  "appVersion": "0.3.0",
  "savedAt": "2023-06-01T10:00:00.000Z",
  "data": {
    "disciplines": [
      {"id": "d1", "name": "Biologia", "color": 4283215696, "plannedMinutes": 0}
    ],
    "blocks": [],
    "entries": [],
    "notebooks": {
      "d1": [
        {
          "id": "main",
          "title": "Página 1",
          "document": [],
          "images": [
            {"id": "img-1", "name": "celula.png", "width": 100, "height": 80, "caption": "", "displayWidth": 300},
            {"id": "img-2", "name": "mitose.png", "width": 640, "height": 480, "caption": "Fases", "displayWidth": 500}
          ]
        }
      ]
    },
    "goal": "",
    "goalDate": "2023-11-05T00:00:00.000",
    "milestones": [
      {"id": "m1", "title": "Simulado", "date": "2023-09-10", "done": true}
    ],
    "avatar": "tir",
    "preferences": {"sessionView": "cards", "hideGoalCountdown": true},
    "materials": [
      {"id": "0123456789abcdef0123456789abcdef", "disciplineId": "d1", "name": "Aula 1.pdf", "extension": "pdf",
       "size": 2048, "category": "lesson", "addedAt": "2023-05-01T12:00:00.000Z", "scope": "discipline"}
    ]
  }
})";

// Version 30: the old theme names and no glass settings yet.
inline constexpr char kStudyFileV30[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 30,
  "appVersion": "0.9.0",
  "savedAt": "2025-01-10T10:00:00.000Z",
  "data": {
    "disciplines": [],
    "blocks": [],
    "entries": [],
    "notebooks": {},
    "goal": "",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage",
    "preferences": {
      "sessionView": "list",
      "hideGoalCountdown": false,
      "sessionAlarmEnabled": true,
      "brandTheme": "moss",
      "appTheme": "tir",
      "dailyGoalMinutes": 60,
      "sessionSmoke": false,
      "restWeekdays": [7, 1],
      "reportLines": true,
      "wallpaper": "smoke",
      "cardsGlass": false,
      "character": "mage",
      "butterflies": false,
      "embers": false
    },
    "profile": {"name": "Ana", "description": "Vestibulanda", "photo": null},
    "materials": []
  }
})";

// Version 31: glass settings present, the smoke wallpaper still allowed.
inline constexpr char kStudyFileV31[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 31,
  "appVersion": "0.9.1",
  "savedAt": "2025-02-10T10:00:00.000Z",
  "data": {
    "disciplines": [],
    "blocks": [],
    "entries": [],
    "notebooks": {},
    "goal": "",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage",
    "preferences": {
      "sessionView": "list",
      "hideGoalCountdown": false,
      "sessionAlarmEnabled": true,
      "brandTheme": "tirven",
      "appTheme": "green",
      "dailyGoalMinutes": 30,
      "sessionSmoke": true,
      "restWeekdays": [],
      "reportLines": false,
      "wallpaper": "smoke",
      "cardsGlass": true,
      "character": "book",
      "butterflies": true,
      "embers": true,
      "glassBlur": 0.3,
      "glassTransparency": 0.6
    },
    "profile": {"name": "", "description": "", "photo": null},
    "materials": []
  }
})";

// Version 32: the wallpaper already renamed; the transparency could still be missing.
inline constexpr char kStudyFileV32[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 32,
  "appVersion": "0.9.2",
  "savedAt": "2025-03-10T10:00:00.000Z",
  "data": {
    "disciplines": [],
    "blocks": [],
    "entries": [],
    "notebooks": {},
    "goal": "",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage",
    "preferences": {
      "sessionView": "list",
      "hideGoalCountdown": false,
      "sessionAlarmEnabled": true,
      "brandTheme": "tirven",
      "appTheme": "black",
      "dailyGoalMinutes": 30,
      "sessionSmoke": true,
      "restWeekdays": [],
      "reportLines": false,
      "wallpaper": "mage",
      "cardsGlass": true,
      "character": "book",
      "butterflies": true,
      "embers": true,
      "glassBlur": 0.5
    },
    "profile": {"name": "", "description": "", "photo": null},
    "materials": []
  }
})";

// Version 33: as 32, with a transparency of its own.
inline constexpr char kStudyFileV33[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 33,
  "appVersion": "0.9.3",
  "savedAt": "2025-04-10T10:00:00.000Z",
  "data": {
    "disciplines": [],
    "blocks": [],
    "entries": [],
    "notebooks": {},
    "goal": "",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage",
    "preferences": {
      "sessionView": "list",
      "hideGoalCountdown": false,
      "sessionAlarmEnabled": true,
      "brandTheme": "tirven",
      "appTheme": "black",
      "dailyGoalMinutes": 30,
      "sessionSmoke": true,
      "restWeekdays": [],
      "reportLines": false,
      "wallpaper": "library",
      "cardsGlass": true,
      "character": "book",
      "butterflies": true,
      "embers": true,
      "glassBlur": 0.5,
      "glassTransparency": 0.4
    },
    "profile": {"name": "", "description": "", "photo": null},
    "materials": []
  }
})";

// Version 34, exactly as this version writes it: decoding and encoding again gives the same bytes.
inline constexpr char kStudyFileV34[] = R"({
  "format": "tirven-daxo",
  "schemaVersion": 34,
  "appVersion": "1.0.0",
  "savedAt": "2026-03-07T09:00:00.000Z",
  "data": {
    "disciplines": [
      {
        "id": "d1",
        "name": "Física",
        "color": 4294198070,
        "plannedMinutes": 90
      }
    ],
    "blocks": [
      {
        "id": "b1",
        "disciplineId": "d1",
        "plannedMs": 3000000,
        "spentMs": 3000000
      }
    ],
    "entries": [
      {
        "disciplineId": "d1",
        "startedAt": "2026-03-06T21:30:00.000Z",
        "durationMs": 1500000
      }
    ],
    "notebooks": {
      "d1": [
        {
          "id": "main",
          "title": "Cinemática",
          "document": [
            {
              "text": "v = Δs / Δt",
              "style": {
                "bold": true,
                "italic": false,
                "underline": false,
                "color": null,
                "highlight": 4294967040,
                "fontSize": 18.0
              }
            }
          ],
          "images": []
        }
      ]
    },
    "goal": "Medicina",
    "goalDate": "2026-11-08T00:00:00.000",
    "milestones": [
      {
        "id": "m1",
        "title": "Primeiro simulado",
        "date": "2026-04-12",
        "done": false
      }
    ],
    "avatar": "tir",
    "preferences": {
      "sessionView": "cards",
      "hideGoalCountdown": false,
      "brandTheme": "violet",
      "appTheme": "navy",
      "dailyGoalMinutes": 120,
      "sessionSmoke": true,
      "restWeekdays": [
        6,
        7
      ],
      "reportLines": false,
      "wallpaper": "plain",
      "cardsGlass": true,
      "character": "tir",
      "butterflies": false,
      "embers": true,
      "glassBlur": 0.25,
      "glassTransparency": 0.75,
      "sessionAlarmEnabled": true
    },
    "profile": {
      "name": "Bia",
      "description": "3º ano",
      "photo": null
    },
    "materials": [
      {
        "id": "fedcba9876543210fedcba9876543210",
        "disciplineId": null,
        "name": "Edital.pdf",
        "extension": "pdf",
        "size": 4096,
        "category": "general",
        "addedAt": "2026-02-01T08:00:00.000Z",
        "scope": "planning"
      }
    ]
  }
})";

} // namespace tirven::test
