#!/usr/bin/env python3
"""Writes the vocabulary rows of the stand-in's seed registry.

Every global vocabulary the client loads at start-up gets a small, plausible
tree: the codes and texts the client looks up by exact text are present, and
each small vocabulary of the system vocabulary (1, 9) has its item list.
The rows are written in the stored form in which the client saves a
vocabulary tree string, between the markers of standin_server/seed/registry.sql:

    python3 scripts/seed_vocabularies.py

The client's start-up test reads them back through the client's own codecs.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
SEED = ROOT / "standin_server" / "seed" / "registry.sql"
BEGIN = "-- BEGIN generated vocabularies (scripts/seed_vocabularies.py)"
END = "-- END generated vocabularies"


def ansi(text):
    return text.encode("cp1251")


def z(n, data):
    if len(data) >= 1 << (8 * n):
        raise ValueError("string too long")
    return len(data).to_bytes(n, "little") + data


def list_string(items):
    """A small vocabulary's list: count, then code, text, ID, out code, flags."""
    out = len(items).to_bytes(2, "little")
    for code, text, ident in items:
        out += code.to_bytes(2, "little") + z(1, ansi(text)) + z(1, ansi(ident))
        out += code.to_bytes(2, "little") + b"\x00"
    return out


def tree_string(nodes):
    """nodes: (level, code, ID, text, VL bytes) in depth-first order."""
    out = len(nodes).to_bytes(2, "little")
    previous = None
    for level, code, ident, text, vl in nodes:
        out += bytes([0 if previous is None else previous - level + 1])
        out += z(1, ansi(text)) + code.to_bytes(2, "little") + b"\x01"
        out += z(1, ansi(ident)) + z(2, vl)
        previous = level
    return out


def stored_form(data):
    return bytes((b + 0x5B + 0x25 * i + 0x0D * (i >> 8)) & 0xFF for i, b in enumerate(data))


def flat(items, level=1):
    return [(level, code, ident, text, b"") for code, ident, text in items]


def numbered(texts, first=1):
    return [(first + i, "", t) for i, t in enumerate(texts)]


SICK = (
    [(1, 1, "C", "Злокачественные новообразования", b"")]
    + flat([(10, "C16", "Желудок"), (11, "C18", "Ободочная кишка"), (12, "C34", "Бронхи и легкое"),
            (13, "C50", "Молочная железа"), (14, "C61", "Предстательная железа"),
            (15, "C67", "Мочевой пузырь")], 2)
    + [(1, 2, "D00-D09", "Новообразования in situ", b"")]
    + flat([(20, "D05", "Карцинома in situ молочной железы"), (21, "D06", "Карцинома in situ шейки матки")], 2)
)

SVOC_LISTS = {
    "11/1": ["амбулаторно", "стационарно", "неизвестно"],
    "11/2": ["при лечении первичной опухоли", "при лечении рецидива"],
    "11/3": ["мужской", "женский"],
    "11/4": ["радикальное", "паллиативное", "симптоматическое"],
    "01/08": ["мужчина", "женщина", "неизвестно"],
    "01/13": ["города", "села", "неизвестно"],
    "01/19": ["при жизни, впервые", "при жизни, повторно", "посмертно, ранее нигде не состоял",
              "посмертно, ранее состоял на учете"],
    "01/20": ["выехал", "диагноз не подтвержден", "состоял по базалиоме",
              "умер от причин, связанных с основным заболеванием", "умер от осложнений лечения",
              "умер от другого заболевания"],
    "02/04": ["впервые", "повторно", "неизвестно"],
    "02/09_T": ["T0", "T1", "T2", "T3", "T4", "Tx"],
    "02/09_N": ["N0", "N1", "N2", "N3", "Nx"],
    "02/09_M": ["M0", "M1", "Mx"],
    "02/10": ["I", "II", "III", "IV", "неприменимо"],
    "02/15": ["радикальное полное", "радикальное неполное", "паллиативное"],
    "08/3": ["без рецидива и метастазов", "ремиссия системного заболевания", "прогрессирование"],
    "10/1": [(10, "", "Пользователь"), (20, "", "Просмотр"), (30, "", "Администратор")],
    "10/2": [(10, "", "Польз."), (20, "", "Просм."), (30, "", "Админ.")],
    "12/1": ["по форме N7", "по форме N35", "показатели формы N7",
             "по форме N7 (с 2012 года)", "по форме N35 (с 2012 года)", "показатели формы N7 (с 2012 года)",
             "по форме N7 (с 2016 года)", "по форме N35 (с 2016 года)", "показатели формы N7 (с 2016 года)"],
    "13/2": ["регион", "отдельные районы"],
    "14/3": ["не формировать", "формировать автоматически"],
    "15/1": ["химиотерапии", "гормоноиммунотерапии"],
    "15/2": ["Другие препараты химиотерапии", "Другие препараты гормоноиммунотерапии",
             "Другие препараты, применяемые в лекарственной терапии ЗНО, не внесенные в основной список"],
    "15/4": ["препарат химиотерапии", "препарат гормоноиммунотерапии",
             "препарат, применяемый в лекарственной терапии ЗНО"],
    # The code prefix and the short name of each drug kind of "15/4".
    "15/3": ["Х", "Г", "Л"],
    "15/5": ["химиотерапия", "гормоноиммунотерапия", "лекарственная терапия ЗНО"],
    "16/1": ["1 год", "5 лет"],
    "16/2": [(14, "", "70-"), (15, "", "75-"), (16, "", "80-"), (17, "", "85-"), (18, "", "90-"),
             (19, "", "95-"), (20, "", "100-")],
    "17/1": ["Список пациентов", "Список диагнозов"],
    "18/1": ["территории", "локализации"],
    "18/2": ["%d-%d" % (a, a + 4) for a in range(0, 85, 5)] + ["85 и старше"],
    "18/3": ["городской", "сельский"],
    "18/4": ["I", "II", "III", "IV"],
    "18/6": ["форма N7", "форма N7 (с 2012 года)", "C00-C97", "D00-D09", "форма N7 (с 2016 года)"],
}


def svoc_ids():
    """Every small vocabulary the client creates, in its order."""
    ids = ["11/1", "11/2", "11/3", "11/4", "01/08", "01/13", "01/19", "01/20", "01/23", "01/27", "02/04",
           "02/07", "02/08", "02/09_T", "02/09_N", "02/09_M", "02/10"]
    ids += ["02/%d" % i for i in range(11, 20)] + ["03/%d" % i for i in range(3, 7)]
    ids += ["04/3", "05/3", "06/3", "07/1", "07/2", "08/3", "09/3", "09/4", "09/8", "09/9", "10/1", "10/2",
            "12/1", "12/2", "13/2", "14/3"]
    ids += ["15/%d" % i for i in range(1, 6)] + ["16/1", "16/2", "17/1", "17/2"]
    ids += ["18/%d" % i for i in range(1, 5)] + ["18/6"]
    return ids


def svoc_tree():
    nodes = []
    for code, ident in enumerate(svoc_ids(), start=1):
        items = SVOC_LISTS.get(ident, ["да", "нет", "неизвестно"])
        items = [i if isinstance(i, tuple) else (n, "", i) for n, i in enumerate(items, start=1)]
        nodes.append((1, code, ident, "Справочник " + ident, list_string([(c, t, d) for c, d, t in items])))
    return nodes


# The main query tree: a section per table and an item per query criterion
# of the client's query item catalogue (its attending doctor and
# pathomorphology items are added by the client itself).
QUERY_SECTIONS = [
    ("A", "Паспортная часть", ["Код пациента", "Номер карты", "Дата выдачи полиса", "Страховая компания",
                                "Фамилия", "Дата рождения", "Пол"]),
    ("B", "Учет", ["Регион", "Район", "Населенный пункт", "Национальность", "Тип местности",
                   "Социально-профессиональная группа", "Инвалидность", "Число ЗНО", "Наблюдающее учреждение",
                   "Дата взятия на учет", "Тип взятия на учет", "Дата снятия с учета", "Причина снятия с учета",
                   "Дата смерти", "Продолжительность жизни", "Причина смерти", "Вскрытие", "Клиническая группа",
                   "Дата следующей явки"]),
    ("C", "Диагноз", ["Дата диагноза", "Возраст на дату диагноза", "Топография", "Морфология",
                      "Диагноз установлен", "Основной диагноз", "Сторона поражения", "Множественность", "T", "N",
                      "M", "Стадия", "Обстоятельства выявления", "Метод подтверждения", "Локализация метастазов",
                      "Причина запущенности", "Результат вскрытия", "Начало специального лечения",
                      "Окончание специального лечения", "Первичное лечение", "Причина незавершенности лечения",
                      "Поздние осложнения", "Летальность на первом году", "Выявлен врачом"]),
    ("D", "Хирургическое лечение", ["Дата операции", "Операция", "Условия", "Где оперирован", "Хирург",
                                    "Осложнения во время операции", "Осложнения после операции"]),
    ("E", "Лучевая терапия", ["Дата начала", "Дата окончания", "Способ облучения", "Вид", "Метод",
                              "Радиомодификаторы", "Цель", "Доза на очаг", "Доза на метастазы", "Условия",
                              "Где проведена", "Осложнения"]),
    ("F", "Химиотерапия", ["Дата начала", "Дата окончания", "Вид", "Цель", "Условия", "Где проведена",
                           "Осложнения"]),
    ("G", "Гормоноиммунотерапия", ["Дата начала", "Дата окончания", "Вид", "Цель", "Условия", "Где проведена",
                                   "Осложнения"]),
    ("H", "Препараты", ["Препарат"]),
    ("I", "Наблюдение", ["Дата наблюдения", "Состояние"]),
    ("J", "Наблюдение по диагнозу", ["Состояние по диагнозу"]),
    ("K", "Госпитализация", ["Дата поступления", "Дата выписки", "Длительность", "Первичность", "Цель",
                             "Направившая организация", "Диагноз направившей организации", "Отделение", "Лечение",
                             "Состояние при выписке"]),
]


def query_tree():
    nodes = []
    code = 0
    for section, (letter, text, items) in enumerate(QUERY_SECTIONS):
        nodes.append((1, 200 + section, letter, text, b""))
        width = 2 if len(items) > 9 else 1
        for number, item in enumerate(items, start=1):
            code += 1
            nodes.append((2, code, "%s.%0*d" % (letter, width, number), item, b""))
    return nodes


VOCABULARIES = {
    (1, 1): SICK,
    (1, 2): flat([(1, "8000/3", "Новообразование злокачественное"), (2, "8140/3", "Аденокарцинома"),
                  (3, "8070/3", "Плоскоклеточный рак"), (4, "8500/3", "Протоковый рак")]),
    (1, 3): flat(numbered(["Рабочие", "Служащие", "Пенсионеры", "Учащиеся", "Неработающие"])),
    (1, 4): flat([(1, "A16.16", "Резекция желудка"), (2, "A16.18", "Гемиколэктомия"),
                  (3, "A16.09", "Лобэктомия"), (4, "A16.20", "Мастэктомия")]),
    (1, 5): flat(numbered(["Кровотечение", "Нагноение раны", "Пневмония"])),
    # The drugs, then the roots of the supplementary drugs of each kind
    # (their item data: the root-part flag of the kind).
    (1, 6): [(1, 1, "А-Ж", "Препараты А-Ж", b"")] + flat([(10, "", "Доксорубицин"), (11, "", "Винкристин")], 2)
            + [(1, 2, "Л-Р", "Препараты Л-Р", b"")] + flat([(20, "", "Паклитаксел"), (21, "", "Оксалиплатин")], 2)
            + [(1, 3, "Э", "Другие препараты химиотерапии", b"\x04"),
               (1, 4, "Ю", "Другие препараты гормоноиммунотерапии", b"\x08"),
               (1, 5, "Я", "Другие препараты, применяемые в лекарственной терапии ЗНО", b"\x10")],
    (1, 7): flat(numbered(["русские", "татары", "украинцы", "другие"])),
    (1, 8): flat([(50, "46", "Велморская область"), (77, "45", "г. Москва"), (78, "40", "г. Санкт-Петербург")]),
    (1, 9): svoc_tree(),
    (1, 10): query_tree(),
    # The analytic-block report parameters, found by the dialog by their texts.
    (1, 11): [(1, 100, "A", "Строки", b"")] + flat([(1, "A.1", "Территория")], 2)
             + [(1, 101, "B", "Нозология", b"")] + flat([(2, "B.1", "Локализация")], 2)
             + [(1, 102, "C", "Условия отбора", b"")]
             + flat([(3, "C.1", "Период"), (4, "C.2", "Возраст"), (5, "C.3", "Пол"), (6, "C.4", "Житель"),
                     (7, "C.5", "Стадия"), (8, "C.6", "Расчет на дату")], 2),
    (1, 12): flat([(1, "1", "Всего"), (2, "2", "Губа, полость рта, глотка")]),
    (1, 13): flat([(1, "1", "Всего"), (2, "2", "Губа, полость рта, глотка")]),
    (1, 20): flat([(1, "1", "Всего"), (2, "2", "Губа, полость рта, глотка")]),
}


def sql_rows():
    rows = []
    for (dtcd, cd), nodes in VOCABULARIES.items():
        blob = stored_form(tree_string(nodes)).hex().upper()
        rows.append("INSERT INTO VOCDATA VALUES (%d, %d, X'%s');" % (dtcd, cd, blob))
    return rows


def main():
    text = SEED.read_text(encoding="utf-8")
    block = "\n".join([BEGIN] + sql_rows() + [END])
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    text = pattern.sub(lambda _: block, text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + block
    SEED.write_text(text + ("" if text.endswith("\n") else "\n"), encoding="utf-8")


if __name__ == "__main__":
    main()
